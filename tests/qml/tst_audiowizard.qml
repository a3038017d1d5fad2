import QtQuick
import QtQuick.Controls
import QtTest
import OrbiVoiceQml 1.0

// The audio wizard over the fake AudioController: its steps, which tests each
// button stops, that leaving it in any way stops a running test, the device
// choice, the test buttons and meter, and the volume sliders.
Item {
    id: host
    width: 300
    height: 560

    Component {
        id: wizardComponent
        AudioWizardScreen {
            anchors.fill: parent
        }
    }

    SignalSpy { id: finishedSpy; signalName: "wizardFinished" }

    TestCase {
        name: "AudioWizardScreen"
        when: windowShown

        property var wizard: null

        function init() {
            AudioController.fakeReset()
            AudioController.inputDeviceModel.fakeRows = [
                { deviceId: 0, deviceName: "Built-in Microphone", isDefault: true },
                { deviceId: 3, deviceName: "USB Headset", isDefault: false }
            ]
            AudioController.outputDeviceModel.fakeRows = [
                { deviceId: 1, deviceName: "Speakers", isDefault: true },
                { deviceId: 3, deviceName: "USB Headset", isDefault: false }
            ]
            wizard = createTemporaryObject(wizardComponent, host)
            verify(wizard)
            finishedSpy.target = wizard
            finishedSpy.clear()
        }

        function part(name) {
            const found = findChild(wizard, name)
            verify(found, "no " + name)
            return found
        }

        // Layouts place their items at their next polish: wait for every
        // layout around the item, outermost first.
        function settle(item) {
            const chain = []
            for (let p = item; p; p = p.parent)
                chain.unshift(p)
            for (const p of chain)
                waitForItemPolished(p)
        }

        function click(name) {
            const item = part(name)
            settle(item)
            verify(item.visible, name + " hidden")
            mouseClick(item)
        }

        function calls(method) {
            return AudioController.fakeCallCount(method)
        }

        function test_refreshesTheDevicesOnceWhenCreated() {
            compare(calls("refreshDevices"), 1)
            compare(wizard.currentStep, 0)
        }

        function test_steps() {
            const expected = [
                { back: false, next: "wizardNext", label: "Next" },
                { back: true, next: "wizardNext", label: "Next" },
                { back: true, next: "wizardDone", label: "Done" }
            ]
            for (let step = 0; step < 3; ++step) {
                compare(wizard.currentStep, step)
                compare(part("wizardStep" + step).visible, true)
                compare(part("wizardBack").visible, expected[step].back)
                compare(part("nextLabel").text, expected[step].label)
                for (let cell = 0; cell < 3; ++cell) {
                    const marker = findChild(part("wizardStepCell" + cell), "marker")
                    const colour = cell < step ? Theme.accentColor
                                 : cell === step ? Theme.primaryColor : Theme.borderColor
                    tryVerify(() => Qt.colorEqual(marker.color, colour), 1000, "step " + step + " cell " + cell)
                    compare(findChild(marker, "markerText").text, cell < step ? "OK" : String(cell + 1))
                }
                if (step < 2)
                    click(expected[step].next)
            }
            click("wizardDone")
            compare(finishedSpy.count, 1)
            compare(wizard.currentStep, 2)
            click("wizardBack")
            compare(wizard.currentStep, 1)
            click("wizardBack")
            compare(wizard.currentStep, 0)
            compare(part("wizardBack").visible, false)
            compare(finishedSpy.count, 1)
        }

        // Each way out of a step stops what runs, whichever page started it.
        function test_whichTestsAButtonStops_data() {
            return [
                { tag: "next, microphone", step: 0, button: "wizardNext", mic: true, speaker: false, after: 1 },
                { tag: "next, both", step: 0, button: "wizardNext", mic: true, speaker: true, after: 1 },
                { tag: "next, none", step: 1, button: "wizardNext", mic: false, speaker: false, after: 2 },
                { tag: "back, speaker", step: 1, button: "wizardBack", mic: false, speaker: true, after: 0 },
                { tag: "back, microphone on the volume step", step: 2, button: "wizardBack", mic: true,
                  speaker: false, after: 1 },
                { tag: "done, microphone", step: 2, button: "wizardDone", mic: true, speaker: false, after: 2,
                  finished: true },
                { tag: "done, speaker", step: 2, button: "wizardDone", mic: false, speaker: true, after: 2,
                  finished: true },
                { tag: "close, speaker", step: 1, button: "wizardClose", mic: false, speaker: true, after: 1,
                  finished: true },
                { tag: "close, both", step: 0, button: "wizardClose", mic: true, speaker: true, after: 0,
                  finished: true },
                { tag: "close, none", step: 2, button: "wizardClose", mic: false, speaker: false, after: 2,
                  finished: true }
            ]
        }

        function test_whichTestsAButtonStops(data) {
            wizard.currentStep = data.step
            AudioController.fakeSet({ micTesting: data.mic, speakerTesting: data.speaker })
            click(data.button)
            compare(calls("stopMicTest"), data.mic ? 1 : 0)
            compare(calls("stopSpeakerTest"), data.speaker ? 1 : 0)
            compare(calls("startMicTest") + calls("startSpeakerTest"), 0)
            compare(wizard.currentStep, data.after)
            compare(finishedSpy.count, data.finished ? 1 : 0)
        }

        // The window's popup also closes on Escape without a word to the
        // wizard: hiding it is what stops the tests.
        function test_hidingStopsRunningTests_data() {
            return [
                { tag: "microphone", mic: true, speaker: false },
                { tag: "speaker", mic: false, speaker: true },
                { tag: "both", mic: true, speaker: true },
                { tag: "none", mic: false, speaker: false }
            ]
        }

        function test_hidingStopsRunningTests(data) {
            AudioController.fakeSet({ micTesting: data.mic, speakerTesting: data.speaker })
            wizard.visible = false
            compare(calls("stopMicTest"), data.mic ? 1 : 0)
            compare(calls("stopSpeakerTest"), data.speaker ? 1 : 0)
            // A test started elsewhere while the wizard is hidden, and the
            // wizard shown again, stop nothing.
            AudioController.fakeClearCalls()
            AudioController.fakeSet({ micTesting: true, speakerTesting: true })
            wizard.visible = true
            compare(calls("stopMicTest") + calls("stopSpeakerTest"), 0)
            compare(part("micTestButton").running, true)
        }

        function test_hidingTheParentStopsTheTests() {
            AudioController.fakeSet({ micTesting: true })
            host.visible = false
            compare(calls("stopMicTest"), 1)
            host.visible = true
        }

        function test_testButtons_data() {
            return [
                { tag: "microphone", step: 0, button: "micTestButton", flag: "micTesting", start: "startMicTest",
                  stop: "stopMicTest", startLabel: "Test Microphone" },
                { tag: "speaker", step: 1, button: "speakerTestButton", flag: "speakerTesting",
                  start: "startSpeakerTest", stop: "stopSpeakerTest", startLabel: "Test Speaker" }
            ]
        }

        function test_testButtons(data) {
            wizard.currentStep = data.step
            const button = part(data.button)
            const label = findChild(button, "testLabel")
            compare(label.text, data.startLabel)
            compare(button.height, 44)
            click(data.button)
            compare(AudioController.fakeCallsTo(data.start).length, 1)
            compare(calls(data.stop), 0)

            const state = {}
            state[data.flag] = true
            AudioController.fakeSet(state)
            compare(label.text, "Stop Test")
            verify(Qt.colorEqual(button.baseColor, Theme.dangerColor))
            click(data.button)
            compare(calls(data.stop), 1)
            compare(AudioController.fakeCallsTo(data.start).length, 1)
        }

        function test_levelMeterAndToneNote() {
            const meter = part("micLevelMeter")
            compare(meter.visible, false)
            AudioController.fakeSet({ micTesting: true, micLevel: 0.5 })
            settle(meter)
            compare(meter.visible, true)
            const bar = findChild(meter, "levelBar")
            tryCompare(bar, "width", bar.parent.width * 0.5)
            compare(bar.parent.height, 24)
            // A level above 1 stays in its track.
            AudioController.fakeSet({ micLevel: 1.7 })
            tryCompare(bar, "width", bar.parent.width)

            wizard.currentStep = 1
            compare(part("speakerTestNote").visible, false)
            AudioController.fakeSet({ speakerTesting: true })
            compare(part("speakerTestNote").visible, true)
            compare(part("speakerTestNote").text, "Playing test tone...")
        }

        function chooseRow(comboName, row) {
            const combo = part(comboName)
            settle(combo)
            mouseClick(combo)
            tryCompare(combo.popup, "opened", true)
            const list = combo.popup.contentItem
            waitForItemPolished(list)
            const item = list.itemAtIndex(row)
            verify(item, "no row " + row)
            mouseClick(item)
            tryCompare(combo.popup, "visible", false)
            return combo
        }

        function test_deviceChoice_data() {
            return [
                { tag: "input", step: 0, combo: "inputDeviceCombo", setter: "setInputDevice", id: 3,
                  name: "USB Headset" },
                { tag: "output", step: 1, combo: "outputDeviceCombo", setter: "setOutputDevice", id: 3,
                  name: "USB Headset" }
            ]
        }

        function test_deviceChoice(data) {
            wizard.currentStep = data.step
            const combo = part(data.combo)
            compare(combo.currentIndex, 0)
            chooseRow(data.combo, 1)
            compare(AudioController.fakeCallsTo(data.setter), [[data.id]])
            compare(findChild(combo, "shownDevice").text, data.name)
            // The row already shown, chosen again, is set again.
            chooseRow(data.combo, 1)
            compare(AudioController.fakeCallsTo(data.setter), [[data.id], [data.id]])
        }

        // The controller's refresh resets the lists after the boxes exist.
        function test_boxesShowTheFirstRowAfterAReset_data() {
            return [
                { tag: "from empty", before: [] },
                { tag: "from other rows", before: [{ deviceId: 9, deviceName: "Gone" }, { deviceId: 8, deviceName: "Old" }] }
            ]
        }

        function test_boxesShowTheFirstRowAfterAReset(data) {
            AudioController.inputDeviceModel.fakeRows = data.before
            const combo = part("inputDeviceCombo")
            AudioController.inputDeviceModel.fakeRows = [{ deviceId: 2, deviceName: "Line In", isDefault: true }]
            compare(combo.currentIndex, 0)
            compare(findChild(combo, "shownDevice").text, "Line In")
        }

        function test_fallbackRowPassesMinusOne() {
            AudioController.inputDeviceModel.fakeRows = [{ deviceId: -1, deviceName: "Default Microphone", isDefault: true }]
            chooseRow("inputDeviceCombo", 0)
            compare(AudioController.fakeCallsTo("setInputDevice"), [[-1]])
        }

        function test_volumeSliders_data() {
            return [
                { tag: "input", slider: "inputVolumeSlider", property: "inputVolume" },
                { tag: "output", slider: "outputVolumeSlider", property: "outputVolume" }
            ]
        }

        function test_volumeSliders(data) {
            wizard.currentStep = 2
            const slider = part(data.slider)
            settle(slider)
            const percent = findChild(slider.parent, "percentText")
            compare(slider.value, 1.0)
            compare(percent.text, "100%")
            // A click at the track's left end writes 0 at once.
            mouseClick(slider, slider.leftPadding + 1, slider.height / 2)
            fuzzyCompare(AudioController[data.property], 0.0, 0.02)
            compare(percent.text, Math.round(slider.value * 100) + "%")
            // Arrow keys write their step.
            AudioController[data.property] = 0.5
            compare(slider.value, 0.5)
            compare(percent.text, "50%")
            slider.forceActiveFocus()
            keyClick(Qt.Key_Right)
            fuzzyCompare(AudioController[data.property], 0.51, 0.001)
            // The controller's value moves the slider after the user has moved it.
            AudioController.fakeSet({ [data.property]: 0.25 })
            compare(slider.value, 0.25)
            compare(percent.text, "25%")
        }

        function test_progressNamesInANarrowPopup_data() {
            return [
                { tag: "narrow", width: 300, othersShown: false },
                { tag: "wide", width: 480, othersShown: true }
            ]
        }

        function test_progressNamesInANarrowPopup(data) {
            host.width = data.width
            wizard.currentStep = 1
            settle(part("wizardStepCell0"))
            for (let cell = 0; cell < 3; ++cell)
                compare(findChild(part("wizardStepCell" + cell), "stepName").visible, cell === 1 || data.othersShown)
            host.width = 300
        }
    }
}
