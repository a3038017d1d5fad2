import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// The network page: the STUN and TURN servers, stored by "Save Network
// Settings", and the RTCP switch, stored at each toggle. The fields follow the
// controller's values, so a settingsChanged replaces text typed and not saved.
Item {
    id: page

    signal back()

    // A boolean as the settings store hands it back. On Linux the settings
    // file returns saved booleans as the texts "true" and "false", and any
    // non-empty text would count as true.
    function storedBool(value, fallback) {
        if (typeof value === "boolean")
            return value
        if (typeof value === "number")
            return value !== 0
        if (typeof value === "string") {
            const text = value.trim().toLowerCase()
            if (text === "true" || text === "1")
                return true
            if (text === "false" || text === "0")
                return false
        }
        return fallback
    }

    function saveServers() {
        // Both texts before either write: writing the STUN server announces
        // settingsChanged, which puts the saved TURN server back into its field.
        const stun = stunField.text
        const turn = turnField.text
        SettingsController.stunServer = stun
        SettingsController.turnServer = turn
        SettingsController.save()
        savedIndicator.show()
    }

    // Taken once; afterwards the switch shows the user's toggles.
    Component.onCompleted: rtcpSwitch.checked = storedBool(SettingsController.getSetting("network/enableRtcp", true), true)

    component ServerField: TextField {
        id: field

        Layout.fillWidth: true
        implicitHeight: 44
        leftPadding: Theme.spacingMedium
        color: Theme.textPrimary
        font.pixelSize: Theme.fontSizeMedium
        placeholderTextColor: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.5)

        background: Rectangle {
            color: Theme.inputBackground
            radius: Theme.radiusSmall
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? Theme.primaryColor : Theme.borderColor
        }
    }

    component FieldLabel: Text {
        font.pixelSize: Theme.fontSizeSmall
        font.weight: Font.DemiBold
        color: Theme.textSecondary
    }

    component Card: Rectangle {
        default property alias content: cardColumn.data
        property alias spacing: cardColumn.spacing
        property alias title: cardTitle.text

        Layout.fillWidth: true
        Layout.leftMargin: Theme.spacingLarge
        Layout.rightMargin: Theme.spacingLarge
        implicitHeight: cardColumn.implicitHeight + 2 * Theme.spacingLarge
        color: Theme.surfaceColor
        radius: Theme.radiusMedium
        border.width: 1
        border.color: Theme.borderColor

        ColumnLayout {
            id: cardColumn
            anchors.fill: parent
            anchors.margins: Theme.spacingLarge

            Text {
                id: cardTitle
                Layout.fillWidth: true
                font.pixelSize: Theme.fontSizeMedium
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SettingsPageHeader {
            Layout.fillWidth: true
            title: "Network Settings"
            backButtonName: "networkBackButton"
            onBackClicked: page.back()
        }

        Flickable {
            id: flickable
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: content.implicitHeight

            ScrollIndicator.vertical: ScrollIndicator {}

            ColumnLayout {
                id: content
                width: flickable.width - 2
                spacing: Theme.spacingLarge

                Item {
                    Layout.preferredHeight: Theme.spacingSmall
                }

                Card {
                    title: "NAT Traversal"
                    spacing: Theme.spacingLarge

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingTiny

                        FieldLabel {
                            text: "STUN Server"
                        }
                        ServerField {
                            id: stunField
                            objectName: "stunField"
                            text: SettingsController.stunServer
                            placeholderText: "stun.l.google.com:19302"
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingTiny

                        FieldLabel {
                            text: "TURN Server"
                        }
                        ServerField {
                            id: turnField
                            objectName: "turnField"
                            text: SettingsController.turnServer
                            placeholderText: "turn.example.com:3478"
                        }
                    }
                }

                Card {
                    title: "Media"
                    spacing: Theme.spacingMedium

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingMedium

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2

                            Text {
                                Layout.fillWidth: true
                                text: "RTCP"
                                font.pixelSize: Theme.fontSizeMedium
                                color: Theme.textPrimary
                            }
                            Text {
                                Layout.fillWidth: true
                                text: "Send quality reports during calls (Receiver Reports, Sender Reports)"
                                font.pixelSize: Theme.fontSizeSmall
                                color: Theme.textSecondary
                                wrapMode: Text.WordWrap
                            }
                        }

                        Switch {
                            id: rtcpSwitch
                            objectName: "rtcpSwitch"
                            onToggled: SettingsController.setSetting("network/enableRtcp", checked)
                        }
                    }
                }

                Rectangle {
                    objectName: "saveNetworkButton"
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingLarge
                    Layout.rightMargin: Theme.spacingLarge
                    implicitHeight: 48
                    radius: Theme.radiusMedium
                    color: saveArea.pressed ? Theme.primaryVariant
                         : saveArea.containsMouse ? Qt.lighter(Theme.primaryColor, 1.08)
                         : Theme.primaryColor

                    Behavior on color {
                        ColorAnimation { duration: 100 }
                    }

                    Text {
                        anchors.centerIn: parent
                        text: "Save Network Settings"
                        font.pixelSize: Theme.fontSizeMedium
                        font.weight: Font.DemiBold
                        color: "#ffffff"
                    }

                    MouseArea {
                        id: saveArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: page.saveServers()
                    }
                }

                Text {
                    id: savedIndicator
                    objectName: "savedIndicator"

                    // Starting the note while it shows leaves it running.
                    function show() {
                        if (!savedAnimation.running)
                            savedAnimation.start()
                    }

                    Layout.alignment: Qt.AlignHCenter
                    text: "Settings saved"
                    font.pixelSize: Theme.fontSizeSmall
                    color: Theme.accentColor
                    opacity: 0
                    visible: opacity > 0

                    SequentialAnimation {
                        id: savedAnimation
                        objectName: "savedAnimation"
                        NumberAnimation { target: savedIndicator; property: "opacity"; from: 0; to: 1; duration: 200 }
                        PauseAnimation { duration: 1500 }
                        NumberAnimation { target: savedIndicator; property: "opacity"; from: 1; to: 0; duration: 400 }
                    }
                }

                Item {
                    Layout.preferredHeight: Theme.spacingXLarge
                }
            }
        }
    }
}
