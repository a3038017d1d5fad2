import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0
import "../components/icons.js" as Icons

// The dial screen (tab 0): the registration banner, the number field with
// its backspace, the keypad and the audio and video call buttons. Its only
// state is the field's text, which stays after a call for a redial. While a
// call is in progress a keypad digit is also sent as DTMF.
Item {
    id: dialpadScreen

    objectName: "dialpadScreen"

    // The text the call buttons dial: surrounding blanks (a paste, a stray
    // space) would otherwise make the controller build an invalid URI.
    function dialTarget() {
        return numberInput.text.trim()
    }

    function placeCall(video) {
        console.log((video ? "[QML] Video button clicked, number: " : "[QML] GREEN audio call button pressed, number: ")
                    + numberInput.text)
        const target = dialTarget()
        if (target === "")
            return
        if (video)
            CallController.makeVideoCall(target)
        else
            CallController.makeCall(target)
    }

    function appendDigit(digit) {
        numberInput.text = numberInput.text + digit
        if (CallController.hasActiveCall)
            CallController.sendDtmf(digit)
    }

    // The banner's text: the identity while registered, else the status text
    // (which may carry a reason phrase from the registrar).
    readonly property string bannerText: SipController.registered
                                         ? (SipController.registeredIdentity !== "" ? SipController.registeredIdentity : "Ok")
                                         : (SipController.statusText !== "" ? SipController.statusText : "Not registered")

    // A round call button with a white icon.
    component CallButton: Rectangle {
        id: callButton

        property color baseColor
        property string iconPath
        property alias pressed: buttonArea.pressed

        signal clicked()

        Layout.preferredWidth: 72
        Layout.preferredHeight: 72
        radius: 36
        color: buttonArea.pressed ? Qt.darker(baseColor, 1.2)
             : buttonArea.containsMouse ? Qt.lighter(baseColor, 1.1)
             : baseColor
        scale: buttonArea.pressed ? 0.92 : 1.0

        Behavior on color {
            ColorAnimation { duration: 100 }
        }
        Behavior on scale {
            NumberAnimation { duration: 80; easing.type: Easing.OutQuad }
        }

        Image {
            anchors.centerIn: parent
            width: 28
            height: 28
            sourceSize.width: 28
            sourceSize.height: 28
            source: Icons.svgUri(callButton.iconPath, "#ffffff")
        }

        MouseArea {
            id: buttonArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: callButton.clicked()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingLarge
        anchors.rightMargin: Theme.spacingLarge
        anchors.topMargin: Theme.spacingMedium
        anchors.bottomMargin: Theme.spacingSmall
        spacing: Theme.spacingMedium

        Rectangle {
            id: banner

            property color okColor: "#2ecc71"
            readonly property color tone: SipController.registered ? okColor : Theme.dangerColor

            objectName: "registrationBanner"
            Layout.fillWidth: true
            Layout.preferredHeight: 32
            radius: Theme.radiusSmall
            color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
            border.width: 1
            border.color: tone

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Theme.spacingMedium
                anchors.rightMargin: Theme.spacingMedium
                spacing: Theme.spacingSmall

                Rectangle {
                    objectName: "registrationDot"
                    Layout.preferredWidth: 8
                    Layout.preferredHeight: 8
                    radius: 4
                    color: banner.tone

                    Behavior on color {
                        ColorAnimation { duration: 300 }
                    }
                }

                Text {
                    objectName: "registrationText"
                    Layout.fillWidth: true
                    text: dialpadScreen.bannerText
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: banner.tone
                    elide: Text.ElideRight
                }
            }
        }

        Rectangle {
            objectName: "numberArea"
            Layout.fillWidth: true
            Layout.preferredHeight: 72
            color: Theme.surfaceColor
            radius: Theme.radiusMedium
            border.width: 1
            border.color: numberInput.activeFocus ? Theme.primaryColor : Theme.borderColor

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Theme.spacingLarge
                anchors.rightMargin: Theme.spacingSmall
                spacing: Theme.spacingSmall

                TextField {
                    id: numberInput
                    objectName: "numberInput"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    placeholderText: "Enter number or SIP URI"
                    placeholderTextColor: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g,
                                                  Theme.textSecondary.b, 0.5)
                    font.pixelSize: Theme.fontSizeXLarge
                    font.weight: Font.Medium
                    font.letterSpacing: 1
                    color: Theme.textPrimary
                    background: null
                    horizontalAlignment: TextInput.AlignLeft
                    verticalAlignment: TextInput.AlignVCenter
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                }

                Rectangle {
                    objectName: "backspaceButton"
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 44
                    Layout.alignment: Qt.AlignVCenter
                    visible: numberInput.text.length > 0
                    radius: Theme.radiusSmall
                    color: bkspArea.pressed ? Theme.borderColor
                         : bkspArea.containsMouse ? Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g,
                                                            Theme.textSecondary.b, 0.1)
                         : "transparent"

                    Behavior on color {
                        ColorAnimation { duration: 80 }
                    }

                    Image {
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        sourceSize.width: 22
                        sourceSize.height: 22
                        source: Icons.svgUri(Icons.backspace, Theme.textSecondary)
                    }

                    // A click removes the last character; a hold empties the
                    // field, and its release removes nothing more.
                    MouseArea {
                        id: bkspArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: numberInput.text = numberInput.text.slice(0, -1)
                        onPressAndHold: numberInput.text = ""
                    }
                }
            }
        }

        Rectangle {
            id: unregisteredStrip
            objectName: "unregisteredStrip"
            Layout.fillWidth: true
            Layout.preferredHeight: 28
            visible: !SipController.registered
            radius: Theme.radiusSmall
            color: Qt.rgba(Theme.dangerColor.r, Theme.dangerColor.g, Theme.dangerColor.b, 0.08)

            Row {
                anchors.centerIn: parent
                spacing: Theme.spacingSmall

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    radius: 4
                    color: Theme.dangerColor
                }

                Text {
                    objectName: "unregisteredText"
                    anchors.verticalCenter: parent.verticalCenter
                    // A long reason phrase ends in an ellipsis inside the strip.
                    width: Math.min(implicitWidth, unregisteredStrip.width - 2 * Theme.spacingSmall - 8 - parent.spacing)
                    elide: Text.ElideRight
                    text: SipController.statusText !== "" ? SipController.statusText : "Not registered"
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontSizeSmall
                    color: Theme.textSecondary
                }
            }
        }

        Dialpad {
            id: dialpad
            objectName: "dialpad"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumWidth: 300
            Layout.maximumHeight: 320
            Layout.alignment: Qt.AlignHCenter
            onDigitPressed: (digit) => dialpadScreen.appendDigit(digit)
        }

        Item {
            Layout.preferredHeight: Theme.spacingSmall
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: Theme.spacingXLarge

            CallButton {
                id: callButton
                objectName: "dialButton"
                baseColor: Theme.callGreen
                iconPath: Icons.handset
                onClicked: dialpadScreen.placeCall(false)
            }
            CallButton {
                id: videoCallButton
                objectName: "videoDialButton"
                baseColor: Theme.primaryColor
                iconPath: Icons.videoCamera
                onClicked: dialpadScreen.placeCall(true)
            }
        }

        Item {
            Layout.preferredHeight: Theme.spacingSmall
        }
    }
}
