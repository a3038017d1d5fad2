import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// The three-step audio set-up in the window's popup: choose and test the
// microphone, choose and test the speaker, set both volumes. It keeps only its
// step; devices, tests and volumes are AudioController's, so the audio
// settings page, which drives the same controller through the same controls
// (declared here, below), always shows the same tests and volumes.
//
// Leaving the wizard in any way stops a running microphone or speaker test:
// the microphone must not stay open once the user has left.
Item {
    id: audioWizard

    // 0 Microphone, 1 Speaker, 2 Volume. Kept while the popup is closed.
    property int currentStep: 0

    // The user is done; the window closes the popup.
    signal wizardFinished()

    readonly property var stepNames: ["Microphone", "Speaker", "Volume"]

    function stopRunningTests() {
        if (AudioController.micTesting)
            AudioController.stopMicTest()
        if (AudioController.speakerTesting)
            AudioController.stopSpeakerTest()
    }

    function goBack() {
        stopRunningTests()
        currentStep -= 1
    }

    function goNext() {
        stopRunningTests()
        if (currentStep < 2)
            currentStep += 1
        else
            wizardFinished()
    }

    function closeWizard() {
        stopRunningTests()
        wizardFinished()
    }

    Component.onCompleted: AudioController.refreshDevices()

    // The popup also closes on Escape without telling the wizard; hiding the
    // wizard is the sign that the user has left.
    onVisibleChanged: {
        if (!visible)
            stopRunningTests()
    }

    // Shared audio controls, also used by the audio settings page.

    // Device list of AudioController; each choice, the shown row included,
    // reports the row's deviceId. It does not read back the device in use.
    component DeviceComboBox: ComboBox {
        id: combo

        // Shown while the current row has no name.
        property string emptyText: ""

        signal deviceChosen(int deviceId)

        textRole: "deviceName"
        valueRole: "deviceId"
        onActivated: (index) => combo.deviceChosen(combo.valueAt(index))
        // The box starts on the first row, also when its rows arrive after it
        // (the controller's refresh resets the list).
        onCountChanged: {
            if (currentIndex < 0 && count > 0)
                currentIndex = 0
        }

        // Device names can be set by whoever names the device (a Bluetooth
        // headset): shown as plain text. The Component is spelled out: inside
        // an inline component Qt 6.4 does not wrap a delegate by itself.
        delegate: Component {
            ItemDelegate {
                id: deviceRow

                required property int index
                required property string deviceName

                width: ListView.view ? ListView.view.width : combo.width
                highlighted: combo.highlightedIndex === index
                // The rows lie on the style's own drop-down list, drawn in the
                // style's colours whatever the theme: take its text colours too
                // (the theme's light text would vanish on it in dark mode).
                contentItem: Text {
                    text: deviceRow.deviceName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: Theme.fontSizeMedium
                    color: deviceRow.highlighted ? deviceRow.palette.highlightedText : deviceRow.palette.text
                }
            }
        }

        background: Rectangle {
            color: Theme.inputBackground
            radius: Theme.radiusSmall
            border.width: 1
            border.color: combo.pressed ? Theme.primaryColor : Theme.borderColor
        }

        contentItem: Text {
            objectName: "shownDevice"
            leftPadding: Theme.spacingMedium
            text: combo.displayText !== "" ? combo.displayText : combo.emptyText
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontSizeMedium
            color: Theme.textPrimary
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }

    // Starts its test, or stops it while it runs.
    component TestButton: Rectangle {
        id: testButton

        property bool running: false
        property string startLabel
        property string stopLabel
        readonly property alias area: testArea
        readonly property color baseColor: running ? Theme.dangerColor : Theme.primaryColor

        signal startClicked()
        signal stopClicked()

        width: parent ? parent.width : implicitWidth
        radius: Theme.radiusSmall
        color: testArea.pressed ? Qt.darker(baseColor, 1.2)
             : testArea.containsMouse ? Qt.lighter(baseColor, 1.1)
             : baseColor

        Behavior on color {
            ColorAnimation { duration: 100 }
        }

        Text {
            objectName: "testLabel"
            anchors.centerIn: parent
            text: testButton.running ? testButton.stopLabel : testButton.startLabel
            font.pixelSize: Theme.fontSizeMedium
            font.weight: Font.DemiBold
            color: "#ffffff"
        }

        MouseArea {
            id: testArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                if (testButton.running)
                    testButton.stopClicked()
                else
                    testButton.startClicked()
            }
        }
    }

    // The microphone's level while its test runs; hidden it takes no room.
    component LevelMeter: Column {
        id: meter

        property int trackHeight: 24

        width: parent ? parent.width : implicitWidth
        visible: AudioController.micTesting

        Text {
            text: "Input Level"
            font.pixelSize: Theme.fontSizeSmall
            color: Theme.textSecondary
        }

        Rectangle {
            id: track
            width: meter.width
            height: meter.trackHeight
            radius: Theme.radiusSmall
            color: Theme.inputBackground
            border.width: 1
            border.color: Theme.borderColor
            clip: true

            Rectangle {
                objectName: "levelBar"
                height: parent.height
                radius: Theme.radiusSmall
                // The controller keeps the level within 0..1; the cap keeps
                // the bar in its track all the same.
                width: track.width * Math.min(1.0, AudioController.micLevel)
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.0; color: Theme.accentColor }
                    GradientStop { position: 0.7; color: Theme.warningColor }
                    GradientStop { position: 1.0; color: Theme.dangerColor }
                }

                Behavior on width {
                    NumberAnimation { duration: 50; easing.type: Easing.Linear }
                }
            }
        }
    }

    // A named volume slider on one of AudioController's volumes; every
    // interactive move is written at once, and the binding keeps every slider
    // on that volume in step.
    component VolumeControl: Column {
        id: volumeControl

        property string name
        property real volume: 1.0
        property int nameSize: Theme.fontSizeMedium
        property color nameColor: Theme.textPrimary
        readonly property alias slider: volumeSlider

        signal moved(real value)

        width: parent ? parent.width : implicitWidth
        spacing: Theme.spacingSmall

        RowLayout {
            width: parent.width

            Text {
                Layout.fillWidth: true
                text: volumeControl.name
                font.pixelSize: volumeControl.nameSize
                color: volumeControl.nameColor
            }

            Text {
                objectName: "percentText"
                // Math.round takes halves up.
                text: Math.round(volumeSlider.value * 100) + "%"
                font.pixelSize: Theme.fontSizeSmall
                font.family: "monospace"
                color: Theme.textSecondary
            }
        }

        Slider {
            id: volumeSlider

            width: parent.width
            from: 0.0
            to: 1.0
            stepSize: 0.01
            snapMode: Slider.NoSnap
            value: volumeControl.volume
            onMoved: volumeControl.moved(value)

            background: Rectangle {
                x: volumeSlider.leftPadding
                y: volumeSlider.topPadding + (volumeSlider.availableHeight - height) / 2
                implicitWidth: 200
                implicitHeight: 6
                width: volumeSlider.availableWidth
                height: 6
                radius: 3
                color: Theme.borderColor

                Rectangle {
                    width: volumeSlider.visualPosition * parent.width
                    height: parent.height
                    radius: 3
                    color: Theme.primaryColor
                }
            }

            handle: Rectangle {
                x: volumeSlider.leftPadding + volumeSlider.visualPosition * (volumeSlider.availableWidth - width)
                y: volumeSlider.topPadding + (volumeSlider.availableHeight - height) / 2
                implicitWidth: 20
                implicitHeight: 20
                radius: 10
                color: volumeSlider.pressed ? Theme.primaryVariant : Theme.primaryColor
                border.width: 2
                border.color: Theme.primaryVariant

                Behavior on color {
                    ColorAnimation { duration: 100 }
                }
            }
        }
    }

    // A flat button of the navigation row and the header.
    component FlatButton: Rectangle {
        id: flatButton

        property string label
        property color hoverTint: Theme.textSecondary
        property real hoverAlpha: 0.08
        readonly property alias area: flatArea

        signal clicked()

        radius: Theme.radiusSmall
        color: flatArea.pressed ? Theme.borderColor
             : flatArea.containsMouse ? Theme.tint(hoverTint, hoverAlpha)
             : "transparent"

        MouseArea {
            id: flatArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: flatButton.clicked()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spacingLarge
        spacing: Theme.spacingLarge

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingMedium

            Text {
                Layout.fillWidth: true
                text: "Audio Setup Wizard"
                font.pixelSize: Theme.fontSizeLarge
                font.bold: true
                color: Theme.textPrimary
            }

            FlatButton {
                objectName: "wizardClose"
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                hoverAlpha: 0.1
                onClicked: audioWizard.closeWizard()

                Text {
                    anchors.centerIn: parent
                    text: "x"
                    font.pixelSize: Theme.fontSizeMedium
                    font.bold: true
                    color: Theme.textSecondary
                }
            }
        }

        // One cell per step: marker, name, connector to the next step.
        Row {
            id: progressRow
            objectName: "wizardProgress"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            spacing: Theme.spacingSmall

            Repeater {
                model: audioWizard.stepNames

                delegate: Item {
                    id: cell

                    required property int index
                    required property string modelData
                    readonly property bool done: index < audioWizard.currentStep
                    readonly property bool current: index === audioWizard.currentStep

                    objectName: "wizardStepCell" + index
                    width: (progressRow.width - 2 * progressRow.spacing) / 3
                    height: progressRow.height

                    RowLayout {
                        anchors.fill: parent
                        spacing: Theme.spacingSmall

                        Rectangle {
                            objectName: "marker"
                            Layout.preferredWidth: 28
                            Layout.preferredHeight: 28
                            radius: 14
                            color: cell.done ? Theme.accentColor
                                 : cell.current ? Theme.primaryColor
                                 : Theme.borderColor

                            Behavior on color {
                                ColorAnimation { duration: 200 }
                            }

                            Text {
                                objectName: "markerText"
                                anchors.centerIn: parent
                                text: cell.done ? "OK" : String(cell.index + 1)
                                font.pixelSize: cell.done ? 9 : Theme.fontSizeSmall
                                font.bold: true
                                color: "#ffffff"
                            }
                        }

                        // Cut short rather than drawn over the next cell in a
                        // narrow popup.
                        Text {
                            objectName: "stepName"
                            Layout.fillWidth: true
                            Layout.minimumWidth: 0
                            Layout.maximumWidth: implicitWidth
                            elide: Text.ElideRight
                            visible: cell.current || cell.width > 100
                            text: cell.modelData
                            font.pixelSize: Theme.fontSizeSmall
                            font.weight: cell.current ? Font.DemiBold : Font.Normal
                            color: cell.current ? Theme.textPrimary : Theme.textSecondary
                        }

                        Rectangle {
                            objectName: "connector"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 2
                            visible: cell.index < 2
                            color: cell.done ? Theme.accentColor : Theme.borderColor
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.borderColor
        }

        StackLayout {
            objectName: "wizardSteps"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: audioWizard.currentStep

            ColumnLayout {
                objectName: "wizardStep0"
                spacing: Theme.spacingLarge

                StepTitle { text: "Select Input Device" }
                StepDescription { text: "Choose your microphone and test it to ensure it is working properly." }

                DeviceComboBox {
                    objectName: "inputDeviceCombo"
                    Layout.fillWidth: true
                    model: AudioController.inputDeviceModel
                    onDeviceChosen: (deviceId) => AudioController.setInputDevice(deviceId)
                }

                TestButton {
                    objectName: "micTestButton"
                    area.objectName: "micTestArea"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 44
                    running: AudioController.micTesting
                    startLabel: "Test Microphone"
                    stopLabel: "Stop Test"
                    onStartClicked: AudioController.startMicTest()
                    onStopClicked: AudioController.stopMicTest()
                }

                LevelMeter {
                    objectName: "micLevelMeter"
                    Layout.fillWidth: true
                    spacing: Theme.spacingSmall
                    trackHeight: 24
                }

                Item { Layout.fillHeight: true }
            }

            ColumnLayout {
                objectName: "wizardStep1"
                spacing: Theme.spacingLarge

                StepTitle { text: "Select Output Device" }
                StepDescription { text: "Choose your speaker or headphones and play a test tone to verify." }

                DeviceComboBox {
                    objectName: "outputDeviceCombo"
                    Layout.fillWidth: true
                    model: AudioController.outputDeviceModel
                    onDeviceChosen: (deviceId) => AudioController.setOutputDevice(deviceId)
                }

                TestButton {
                    objectName: "speakerTestButton"
                    area.objectName: "spkTestArea"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 44
                    running: AudioController.speakerTesting
                    startLabel: "Test Speaker"
                    stopLabel: "Stop Test"
                    onStartClicked: AudioController.startSpeakerTest()
                    onStopClicked: AudioController.stopSpeakerTest()
                }

                Text {
                    objectName: "speakerTestNote"
                    Layout.alignment: Qt.AlignHCenter
                    visible: AudioController.speakerTesting
                    text: "Playing test tone..."
                    font.pixelSize: Theme.fontSizeSmall
                    color: Theme.textSecondary
                }

                Item { Layout.fillHeight: true }
            }

            ColumnLayout {
                objectName: "wizardStep2"
                spacing: Theme.spacingLarge

                StepTitle { text: "Adjust Volume" }
                StepDescription { text: "Fine-tune the input and output volume levels for the best experience." }

                VolumeControl {
                    Layout.fillWidth: true
                    name: "Input Volume"
                    slider.objectName: "inputVolumeSlider"
                    volume: AudioController.inputVolume
                    onMoved: (value) => AudioController.inputVolume = value
                }

                VolumeControl {
                    Layout.fillWidth: true
                    name: "Output Volume"
                    slider.objectName: "outputVolumeSlider"
                    volume: AudioController.outputVolume
                    onMoved: (value) => AudioController.outputVolume = value
                }

                Rectangle {
                    objectName: "volumeNote"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 52
                    Layout.topMargin: Theme.spacingLarge
                    radius: Theme.radiusMedium
                    color: Theme.tint(Theme.accentColor, 0.08)
                    border.width: 1
                    border.color: Theme.accentColor

                    Text {
                        anchors.centerIn: parent
                        text: "Audio configuration looks good!"
                        font.pixelSize: Theme.fontSizeMedium
                        font.weight: Font.DemiBold
                        color: Theme.accentColor
                    }
                }

                Item { Layout.fillHeight: true }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingMedium

            FlatButton {
                objectName: "wizardBack"
                area.objectName: "backNavArea"
                Layout.preferredWidth: 80
                Layout.preferredHeight: 44
                visible: audioWizard.currentStep > 0
                border.width: 1
                border.color: Theme.borderColor
                onClicked: audioWizard.goBack()

                Text {
                    anchors.centerIn: parent
                    text: "Back"
                    font.pixelSize: Theme.fontSizeMedium
                    color: Theme.textPrimary
                }
            }

            Item { Layout.fillWidth: true }

            Rectangle {
                objectName: audioWizard.currentStep === 2 ? "wizardDone" : "wizardNext"
                Layout.preferredWidth: 100
                Layout.preferredHeight: 44
                radius: Theme.radiusSmall
                color: nextArea.pressed ? Theme.primaryVariant
                     : nextArea.containsMouse ? Qt.lighter(Theme.primaryColor, 1.08)
                     : Theme.primaryColor

                Behavior on color {
                    ColorAnimation { duration: 100 }
                }

                Text {
                    objectName: "nextLabel"
                    anchors.centerIn: parent
                    text: audioWizard.currentStep === 2 ? "Done" : "Next"
                    font.pixelSize: Theme.fontSizeMedium
                    font.weight: Font.DemiBold
                    color: "#ffffff"
                }

                MouseArea {
                    id: nextArea
                    objectName: "nextNavArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: audioWizard.goNext()
                }
            }
        }
    }

    component StepTitle: Text {
        font.pixelSize: Theme.fontSizeLarge
        font.weight: Font.DemiBold
        color: Theme.textPrimary
    }

    component StepDescription: Text {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pixelSize: Theme.fontSizeMedium
        color: Theme.textSecondary
    }
}
