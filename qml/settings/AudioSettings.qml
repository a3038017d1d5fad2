import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// The settings page "Audio Devices": what the audio wizard spreads over three
// steps on one page, a microphone card and a speaker card, with the wizard's
// audio controls on the same AudioController. It keeps no state of its own.
Item {
    id: audioSettings

    // The user leaves the page for the settings list.
    signal back()

    // A running microphone test ends with the page; the speaker's tone runs out
    // by itself.
    function leave() {
        if (AudioController.micTesting)
            AudioController.stopMicTest()
        back()
    }

    Component.onCompleted: AudioController.refreshDevices()

    // The page's combo box: 40 high, a placeholder while nothing is shown, and
    // a drop-down list of its own.
    component PageDeviceComboBox: AudioWizardScreen.DeviceComboBox {
        id: combo

        emptyText: "Select device..."
        background.implicitHeight: 40

        // Spelled out: an inline component does not wrap a delegate by itself (Qt 6.4).
        delegate: Component {
            ItemDelegate {
                required property int index
                required property string deviceName

                width: ListView.view ? ListView.view.width : combo.width
                highlighted: combo.highlightedIndex === index
                contentItem: Text {
                    text: deviceName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: Theme.fontSizeMedium
                    color: Theme.textPrimary
                }
                background: Rectangle {
                    color: highlighted ? Theme.tint(Theme.primaryColor, 0.15) : Theme.surfaceColor
                }
            }
        }

        popup: Popup {
            y: combo.height
            width: combo.width
            implicitHeight: contentItem.implicitHeight + 2
            padding: 1

            contentItem: ListView {
                clip: true
                implicitHeight: contentHeight
                model: combo.popup.visible ? combo.delegateModel : null
                currentIndex: combo.highlightedIndex
            }

            background: Rectangle {
                color: Theme.surfaceColor
                border.width: 1
                border.color: Theme.borderColor
                radius: Theme.radiusSmall
            }
        }
    }

    component CardTitle: Text {
        font.pixelSize: Theme.fontSizeMedium
        font.weight: Font.DemiBold
        color: Theme.textPrimary
    }

    component Card: Rectangle {
        default property alias cardContent: cardColumn.data
        property alias column: cardColumn

        x: Theme.spacingLarge
        width: parent ? parent.width - 2 * Theme.spacingLarge : implicitWidth
        height: cardColumn.implicitHeight + 2 * Theme.spacingLarge
        color: Theme.surfaceColor
        radius: Theme.radiusMedium
        border.width: 1
        border.color: Theme.borderColor

        Column {
            id: cardColumn
            anchors.fill: parent
            anchors.margins: Theme.spacingLarge
            spacing: Theme.spacingMedium
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SettingsPageHeader {
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            title: "Audio Settings"
            backButtonName: "audioSettingsBack"
            backAreaName: "backBtnArea"
            onBackClicked: audioSettings.leave()
        }

        Flickable {
            objectName: "audioSettingsContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: contentColumn.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            ScrollIndicator.vertical: ScrollIndicator {}

            Column {
                id: contentColumn
                width: parent.width
                spacing: Theme.spacingLarge

                Item { width: 1; height: Theme.spacingSmall }

                Card {
                    objectName: "inputCard"
                    column.objectName: "inputSection"

                    CardTitle { text: "Input Device (Microphone)" }

                    PageDeviceComboBox {
                        id: inputDeviceCombo
                        objectName: "inputDeviceCombo"
                        width: parent.width
                        model: AudioController.inputDeviceModel
                        onDeviceChosen: (deviceId) => AudioController.setInputDevice(deviceId)
                    }

                    AudioWizardScreen.VolumeControl {
                        name: "Input Volume"
                        nameSize: Theme.fontSizeSmall
                        nameColor: Theme.textSecondary
                        slider.objectName: "inputVolumeSlider"
                        volume: AudioController.inputVolume
                        onMoved: (value) => AudioController.inputVolume = value
                    }

                    AudioWizardScreen.TestButton {
                        objectName: "micTestButton"
                        area.objectName: "micTestArea"
                        height: 40
                        running: AudioController.micTesting
                        startLabel: "Test Microphone"
                        stopLabel: "Stop Mic Test"
                        onStartClicked: AudioController.startMicTest()
                        onStopClicked: AudioController.stopMicTest()
                    }

                    AudioWizardScreen.LevelMeter {
                        objectName: "micLevelMeter"
                        spacing: 4
                        trackHeight: 20
                    }
                }

                Card {
                    objectName: "outputCard"
                    column.objectName: "outputSection"

                    CardTitle { text: "Output Device (Speaker)" }

                    PageDeviceComboBox {
                        id: outputDeviceCombo
                        objectName: "outputDeviceCombo"
                        width: parent.width
                        model: AudioController.outputDeviceModel
                        onDeviceChosen: (deviceId) => AudioController.setOutputDevice(deviceId)
                    }

                    AudioWizardScreen.VolumeControl {
                        name: "Output Volume"
                        nameSize: Theme.fontSizeSmall
                        nameColor: Theme.textSecondary
                        slider.objectName: "outputVolumeSlider"
                        volume: AudioController.outputVolume
                        onMoved: (value) => AudioController.outputVolume = value
                    }

                    AudioWizardScreen.TestButton {
                        objectName: "speakerTestButton"
                        area.objectName: "spkTestArea"
                        height: 40
                        running: AudioController.speakerTesting
                        startLabel: "Test Speaker"
                        stopLabel: "Stop Speaker Test"
                        onStartClicked: AudioController.startSpeakerTest()
                        onStopClicked: AudioController.stopSpeakerTest()
                    }
                }

                Item { width: 1; height: Theme.spacingXLarge }
            }
        }
    }
}
