import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0
import "../../brand_config.js" as Brand

// The Settings tab: the account's registration state with unregister,
// re-register and edit; the ways to the four settings pages and the audio
// wizard; dark mode; the in-app log; the about block; and the exit button,
// the program's own way to end (closing the window only hides it). The pages
// live in the screen's own stack and keep their state while hidden. The
// screen stores nothing itself.
Item {
    id: settingsScreen

    // The page shown: "audio", "network", "security", "codecs"; anything
    // else shows the settings list.
    property string currentSubScreen: ""

    // The log view's font: the first of these families that is installed.
    // This Qt takes one family name only, and "monospace" is fontconfig's
    // name for the system's fixed-width font, which no font list shows.
    readonly property var logFontFamilies: ["Consolas", "monospace"]
    readonly property string logFontFamily: {
        const installed = Qt.fontFamilies()
        return logFontFamilies.find(family => installed.indexOf(family) >= 0)
               || logFontFamilies[logFontFamilies.length - 1]
    }

    function pageIndex(subScreen) {
        switch (subScreen) {
        case "audio": return 1
        case "network": return 2
        case "security": return 3
        case "codecs": return 4
        default: return 0
        }
    }

    // A titled card; whatever is declared inside lands in its card.
    component SettingsSection: ColumnLayout {
        id: section

        property string title: ""
        default property alias content: sectionColumn.data
        property alias contentSpacing: sectionColumn.spacing

        Layout.fillWidth: true
        Layout.leftMargin: Theme.spacingLarge
        Layout.rightMargin: Theme.spacingLarge
        Layout.topMargin: Theme.spacingSmall
        spacing: Theme.spacingSmall

        Text {
            Layout.fillWidth: true
            text: section.title
            font.pixelSize: Theme.fontSizeSmall
            font.weight: Font.DemiBold
            font.letterSpacing: 0.5
            color: Theme.primaryColor
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: sectionColumn.implicitHeight + 2 * Theme.spacingLarge
            color: Theme.surfaceColor
            radius: Theme.radiusMedium
            border.width: 1
            border.color: Theme.borderColor

            ColumnLayout {
                id: sectionColumn
                anchors.fill: parent
                anchors.margins: Theme.spacingLarge
                spacing: Theme.spacingSmall
            }
        }
    }

    // A row that leads somewhere: a click anywhere on it emits clicked().
    component SettingsNavItem: Rectangle {
        id: navItem

        property string text: ""
        property string description: ""

        signal clicked()

        Layout.fillWidth: true
        implicitHeight: navRow.implicitHeight + 2 * Theme.spacingSmall
        radius: Theme.radiusSmall
        color: navArea.pressed ? Theme.borderColor
             : navArea.containsMouse ? Qt.rgba(Theme.primaryColor.r, Theme.primaryColor.g, Theme.primaryColor.b, 0.05)
             : "transparent"

        Behavior on color {
            ColorAnimation { duration: 80 }
        }

        RowLayout {
            id: navRow
            anchors.fill: parent
            anchors.margins: Theme.spacingSmall
            spacing: Theme.spacingMedium

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Text {
                    Layout.fillWidth: true
                    text: navItem.text
                    font.pixelSize: Theme.fontSizeMedium
                    color: Theme.textPrimary
                    elide: Text.ElideRight
                }
                Text {
                    Layout.fillWidth: true
                    text: navItem.description
                    visible: text !== ""
                    font.pixelSize: Theme.fontSizeSmall
                    color: Theme.textSecondary
                    elide: Text.ElideRight
                }
            }

            Text {
                text: ">"
                font.pixelSize: Theme.fontSizeLarge
                color: Theme.textSecondary
                opacity: 0.5
            }
        }

        MouseArea {
            id: navArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: navItem.clicked()
        }
    }

    // A framed button with a transparent fill, tinted while hovered. One that
    // is not active takes no clicks and shows the arrow cursor.
    component OutlineButton: Rectangle {
        id: button

        property alias label: buttonLabel.text
        property color accent: Theme.primaryColor
        property color hoverTint: accent
        property alias labelColor: buttonLabel.color
        property int labelWeight: Font.DemiBold
        property bool active: true

        signal clicked()

        radius: Theme.radiusSmall
        border.width: 1
        border.color: accent
        color: !active ? "transparent"
             : buttonArea.pressed ? Theme.borderColor
             : buttonArea.containsMouse ? Qt.rgba(hoverTint.r, hoverTint.g, hoverTint.b, 0.08)
             : "transparent"

        Text {
            id: buttonLabel
            anchors.centerIn: parent
            font.pixelSize: Theme.fontSizeSmall
            font.weight: button.labelWeight
            color: button.accent
        }

        MouseArea {
            id: buttonArea
            anchors.fill: parent
            enabled: button.active
            hoverEnabled: true
            cursorShape: button.active ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: button.clicked()
        }
    }

    // A label and, declared inside, its switch at the row's right end.
    component SwitchRow: RowLayout {
        property alias label: rowLabel.text

        Layout.fillWidth: true
        spacing: Theme.spacingMedium

        Text {
            id: rowLabel
            Layout.fillWidth: true
            font.pixelSize: Theme.fontSizeMedium
            color: Theme.textPrimary
            elide: Text.ElideRight
        }
    }

    component AboutLine: Text {
        Layout.fillWidth: true
        font.pixelSize: Theme.fontSizeSmall
        color: Theme.textSecondary
        elide: Text.ElideRight
    }

    StackLayout {
        id: pageStack
        objectName: "settingsPageStack"
        anchors.fill: parent
        currentIndex: settingsScreen.pageIndex(settingsScreen.currentSubScreen)

        Flickable {
            id: settingsList
            objectName: "settingsList"
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: listColumn.implicitHeight

            ScrollIndicator.vertical: ScrollIndicator {}

            ColumnLayout {
                id: listColumn
                width: settingsList.width
                spacing: Theme.spacingSmall

                Text {
                    Layout.topMargin: Theme.spacingLarge
                    Layout.leftMargin: Theme.spacingLarge
                    Layout.bottomMargin: Theme.spacingSmall
                    text: "Settings"
                    font.pixelSize: Theme.fontSizeHuge
                    font.bold: true
                    color: Theme.textPrimary
                }

                SettingsSection {
                    title: "ACCOUNT"
                    contentSpacing: Theme.spacingMedium

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingMedium

                        Rectangle {
                            objectName: "registrationDot"
                            implicitWidth: 10
                            implicitHeight: 10
                            radius: 5
                            color: SipController.registered ? Theme.callGreen : Theme.dangerColor

                            Behavior on color {
                                ColorAnimation { duration: 300 }
                            }
                        }

                        Text {
                            objectName: "registrationStatusText"
                            Layout.fillWidth: true
                            // The reason phrase of a failure comes from the network.
                            textFormat: Text.PlainText
                            text: SipController.registered || SipController.statusText !== ""
                                  ? SipController.statusText : "Not registered"
                            font.pixelSize: Theme.fontSizeMedium
                            color: Theme.textPrimary
                            elide: Text.ElideRight
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingSmall

                        // One of the two stands in the registration button's
                        // place. They share one slot of the row rather than
                        // taking turns in it: a row hidden behind another tab
                        // while they swap (the saved account registering at
                        // start-up) keeps the width at the one now hidden.
                        Item {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            implicitHeight: 36

                            OutlineButton {
                                objectName: "unregisterButton"
                                anchors.fill: parent
                                visible: SipController.registered
                                label: "Unregister"
                                onClicked: SipController.unregister()
                            }
                            OutlineButton {
                                objectName: "reregisterButton"
                                anchors.fill: parent
                                visible: !SipController.registered
                                label: "Re-register"
                                onClicked: SipController.loadAndRegister()
                            }
                        }

                        // Dimmed during a call: submitting an edited account
                        // replaces the SIP account and would drop the call.
                        OutlineButton {
                            objectName: "editAccountButton"

                            readonly property bool editEnabled: CallController.callState === "idle"
                                                                || CallController.callState === "disconnected"

                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            implicitHeight: 36
                            accent: Theme.borderColor
                            hoverTint: Theme.textSecondary
                            labelColor: Theme.textSecondary
                            labelWeight: Font.Normal
                            label: "Edit Account"
                            active: editEnabled
                            opacity: editEnabled ? 1.0 : 0.4
                            onClicked: SipController.editAccount()
                        }
                    }
                }

                SettingsSection {
                    title: "AUDIO"
                    contentSpacing: 2

                    SettingsNavItem {
                        objectName: "settingsEntry_audio"
                        text: "Audio Devices"
                        description: "Configure input and output devices"
                        onClicked: settingsScreen.currentSubScreen = "audio"
                    }
                    SettingsNavItem {
                        objectName: "settingsEntry_audioWizard"
                        text: "Audio Wizard"
                        description: "Step-by-step audio setup"
                        onClicked: root.openAudioWizard()
                    }
                }

                SettingsSection {
                    title: "CODECS"
                    contentSpacing: 2

                    SettingsNavItem {
                        objectName: "settingsEntry_codecs"
                        text: "Audio Codecs"
                        description: "Enable or disable audio codecs"
                        onClicked: settingsScreen.currentSubScreen = "codecs"
                    }
                }

                SettingsSection {
                    title: "NETWORK"
                    contentSpacing: 2

                    SettingsNavItem {
                        objectName: "settingsEntry_network"
                        text: "NAT & ICE Settings"
                        description: "STUN, TURN, and ICE configuration"
                        onClicked: settingsScreen.currentSubScreen = "network"
                    }
                }

                SettingsSection {
                    title: "SECURITY"
                    contentSpacing: 2

                    SettingsNavItem {
                        objectName: "settingsEntry_security"
                        text: "TLS & SRTP"
                        description: "Transport and media encryption"
                        onClicked: settingsScreen.currentSubScreen = "security"
                    }
                }

                SettingsSection {
                    title: "APPEARANCE"

                    SwitchRow {
                        label: "Dark Mode"

                        SettingsSwitch {
                            objectName: "darkModeSwitch"
                            checked: SettingsController.darkMode
                            onToggled: {
                                SettingsController.darkMode = checked
                                SettingsController.save()
                            }
                        }
                    }
                }

                SettingsSection {
                    title: "DEBUG"
                    contentSpacing: Theme.spacingMedium

                    SwitchRow {
                        label: "Enable Console Log"

                        SettingsSwitch {
                            objectName: "consoleLogSwitch"
                            checked: SettingsController.consoleLogEnabled
                            onToggled: SettingsController.consoleLogEnabled = checked
                        }
                    }

                    Rectangle {
                        objectName: "logView"
                        Layout.fillWidth: true
                        // Grows from nothing when switched on; switched off, it
                        // is hidden at once.
                        implicitHeight: SettingsController.consoleLogEnabled ? 250 : 0
                        visible: SettingsController.consoleLogEnabled
                        radius: Theme.radiusSmall
                        color: "#0d0d1a"
                        border.width: 1
                        border.color: Theme.borderColor
                        clip: true

                        Behavior on implicitHeight {
                            NumberAnimation { duration: 200; easing.type: Easing.OutQuad }
                        }

                        Flickable {
                            id: logFlickable
                            objectName: "logFlickable"
                            anchors.fill: parent
                            anchors.margins: 6
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            contentWidth: width
                            contentHeight: logText.height

                            ScrollIndicator.vertical: ScrollIndicator {}

                            TextEdit {
                                id: logText
                                objectName: "logText"
                                width: logFlickable.width
                                // Lines logged while the view was hidden are not
                                // announced: read the log again when it opens.
                                // Hidden, it takes no lines: each one would lay
                                // out the whole log again.
                                text: {
                                    SettingsController.consoleLogEnabled
                                    return visible ? SettingsController.logText : ""
                                }
                                // Log lines carry texts from the network.
                                textFormat: TextEdit.PlainText
                                readOnly: true
                                selectByMouse: true
                                wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                                font.pixelSize: 10
                                font.family: settingsScreen.logFontFamily
                                color: "#00ff88"

                                // The newest line in view at every change, also
                                // when the user had scrolled up.
                                onTextChanged: logFlickable.contentY = Math.max(0, logFlickable.contentHeight
                                                                                   - logFlickable.height)
                            }
                        }
                    }

                    OutlineButton {
                        objectName: "clearLogButton"
                        Layout.preferredWidth: 100
                        implicitHeight: 32
                        visible: SettingsController.consoleLogEnabled
                        accent: Theme.dangerColor
                        labelWeight: Font.Normal
                        label: "Clear Log"
                        onClicked: SettingsController.clearLog()
                    }
                }

                SettingsSection {
                    title: "ABOUT"

                    AboutLine {
                        objectName: "aboutAppName"
                        text: Brand.appName + " Softphone"
                        font.pixelSize: Theme.fontSizeMedium
                        font.weight: Font.DemiBold
                        color: Theme.textPrimary
                    }
                    AboutLine {
                        objectName: "aboutVersion"
                        text: "Version " + Brand.version
                    }
                    AboutLine {
                        objectName: "aboutCompany"
                        text: Brand.companyName
                    }
                    AboutLine {
                        objectName: "aboutSupportEmail"
                        text: "Support: " + Brand.supportEmail
                        color: Theme.primaryColor
                        visible: Brand.supportEmail !== ""
                    }
                    AboutLine {
                        objectName: "aboutSupportUrl"
                        text: Brand.supportUrl
                        color: Theme.primaryColor
                        visible: Brand.supportUrl !== ""
                    }
                    AboutLine {
                        objectName: "aboutBy"
                        text: "by Telvanta"
                    }
                }

                Rectangle {
                    objectName: "exitButton"
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingLarge
                    Layout.rightMargin: Theme.spacingLarge
                    Layout.topMargin: Theme.spacingMedium
                    implicitHeight: 44
                    radius: Theme.radiusMedium
                    color: exitArea.pressed ? Qt.darker("#c0392b", 1.2)
                         : exitArea.containsMouse ? Qt.lighter("#c0392b", 1.1)
                         : "#c0392b"

                    Behavior on color {
                        ColorAnimation { duration: 100 }
                    }

                    Text {
                        anchors.centerIn: parent
                        text: "Exit Telvanta"
                        font.pixelSize: Theme.fontSizeMedium
                        font.weight: Font.DemiBold
                        color: "#ffffff"
                    }

                    MouseArea {
                        id: exitArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.quitApplication()
                    }
                }

                Item {
                    Layout.preferredHeight: Theme.spacingXLarge
                }
            }
        }

        AudioSettings {
            objectName: "audioSettings"
            onBack: settingsScreen.currentSubScreen = ""
        }

        NetworkSettings {
            objectName: "networkSettings"
            onBack: settingsScreen.currentSubScreen = ""
        }

        SecuritySettings {
            objectName: "securitySettings"
            onBack: settingsScreen.currentSubScreen = ""
        }

        CodecSettings {
            objectName: "codecSettings"
            onBack: settingsScreen.currentSubScreen = ""
        }
    }
}
