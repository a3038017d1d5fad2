import QtQuick
import QtQuick.Controls
import QtTest
import OrbiVoiceQml 1.0

// The audio settings page over the fake AudioController: device choice through
// its own drop-down list, the volume sliders, the test buttons and what the
// back button stops.
Item {
    id: host
    width: 340
    height: 640

    Component {
        id: pageComponent
        AudioSettings {
            anchors.fill: parent
        }
    }

    SignalSpy { id: backSpy; signalName: "back" }

    TestCase {
        name: "AudioSettings"
        when: windowShown

        property var page: null

        function init() {
            AudioController.fakeReset()
            AudioController.inputDeviceModel.fakeRows = [
                { deviceId: 0, deviceName: "Built-in Microphone", isDefault: true },
                { deviceId: 4, deviceName: "<b>USB</b> Mic", isDefault: false }
            ]
            AudioController.outputDeviceModel.fakeRows = [
                { deviceId: 1, deviceName: "Speakers", isDefault: true },
                { deviceId: 5, deviceName: "Headphones", isDefault: false }
            ]
            page = createTemporaryObject(pageComponent, host)
            verify(page)
            backSpy.target = page
            backSpy.clear()
        }

        function part(name) {
            const found = findChild(page, name)
            verify(found, "no " + name)
            return found
        }

        // Positioners and layouts place their items at their next polish.
        function settle(item) {
            const chain = []
            for (let p = item; p; p = p.parent)
                chain.unshift(p)
            for (const p of chain) {
                if (typeof p.forceLayout === "function")
                    p.forceLayout()
                waitForItemPolished(p)
            }
        }

        function click(name) {
            const item = part(name)
            settle(item)
            verify(item.visible, name + " hidden")
            mouseClick(item)
        }

        function test_refreshesTheDevicesOnceWhenCreated() {
            compare(AudioController.fakeCallCount("refreshDevices"), 1)
        }

        function test_deviceChoice_data() {
            return [
                { tag: "input", combo: "inputDeviceCombo", setter: "setInputDevice", row: 1, id: 4,
                  name: "<b>USB</b> Mic" },
                { tag: "output", combo: "outputDeviceCombo", setter: "setOutputDevice", row: 1, id: 5,
                  name: "Headphones" },
                { tag: "first row", combo: "outputDeviceCombo", setter: "setOutputDevice", row: 0, id: 1,
                  name: "Speakers" }
            ]
        }

        function test_deviceChoice(data) {
            const combo = part(data.combo)
            compare(combo.height, 40)
            click(data.combo)
            tryCompare(combo.popup, "opened", true)
            // The page's own list, right below the box.
            compare(combo.popup.y, combo.height)
            compare(combo.popup.width, combo.width)
            const list = combo.popup.contentItem
            settle(list)
            const row = list.itemAtIndex(data.row)
            verify(row)
            mouseClick(row)
            tryCompare(combo.popup, "visible", false)
            compare(AudioController.fakeCallsTo(data.setter), [[data.id]])
            const shown = findChild(combo, "shownDevice")
            compare(shown.text, data.name)
            // A device name is shown as it is named.
            compare(shown.textFormat, Text.PlainText)
        }

        function test_emptyListShowsAPlaceholder() {
            AudioController.inputDeviceModel.fakeRows = []
            compare(findChild(part("inputDeviceCombo"), "shownDevice").text, "Select device...")
        }

        function test_volumeSlidersReachTheController_data() {
            return [
                { tag: "input", slider: "inputVolumeSlider", property: "inputVolume" },
                { tag: "output", slider: "outputVolumeSlider", property: "outputVolume" }
            ]
        }

        function test_volumeSlidersReachTheController(data) {
            const slider = part(data.slider)
            settle(slider)
            compare(slider.value, 1.0)
            mouseClick(slider, slider.leftPadding + 1, slider.height / 2)
            fuzzyCompare(AudioController[data.property], 0.0, 0.02)
            mouseDrag(slider, slider.leftPadding + 1, slider.height / 2, slider.availableWidth / 2, 0)
            fuzzyCompare(AudioController[data.property], 0.5, 0.05)
            compare(findChild(slider.parent, "percentText").text, Math.round(slider.value * 100) + "%")
            // Moved elsewhere (the wizard), the page's slider follows.
            AudioController.fakeSet({ [data.property]: 0.8 })
            compare(slider.value, 0.8)
        }

        function test_testButtons_data() {
            return [
                { tag: "microphone", button: "micTestButton", flag: "micTesting", start: "startMicTest",
                  stop: "stopMicTest", startLabel: "Test Microphone", stopLabel: "Stop Mic Test" },
                { tag: "speaker", button: "speakerTestButton", flag: "speakerTesting", start: "startSpeakerTest",
                  stop: "stopSpeakerTest", startLabel: "Test Speaker", stopLabel: "Stop Speaker Test" }
            ]
        }

        function test_testButtons(data) {
            const button = part(data.button)
            const label = findChild(button, "testLabel")
            compare(button.height, 40)
            compare(label.text, data.startLabel)
            click(data.button)
            compare(AudioController.fakeCallCount(data.start), 1)
            AudioController.fakeSet({ [data.flag]: true })
            compare(label.text, data.stopLabel)
            click(data.button)
            compare(AudioController.fakeCallCount(data.stop), 1)
        }

        function test_levelMeterFollowsTheMicrophoneTest() {
            const meter = part("micLevelMeter")
            compare(meter.visible, false)
            AudioController.fakeSet({ micTesting: true, micLevel: 0.25 })
            settle(meter)
            compare(meter.visible, true)
            const bar = findChild(meter, "levelBar")
            compare(bar.parent.height, 20)
            tryCompare(bar, "width", bar.parent.width * 0.25)
        }

        // Back stops a running microphone test, never the speaker's tone.
        function test_back_data() {
            return [
                { tag: "nothing running", mic: false, speaker: false },
                { tag: "microphone", mic: true, speaker: false },
                { tag: "speaker", mic: false, speaker: true },
                { tag: "both", mic: true, speaker: true }
            ]
        }

        function test_back(data) {
            AudioController.fakeSet({ micTesting: data.mic, speakerTesting: data.speaker })
            let stopsAtBack = -1
            backSpy.target.back.connect(() => stopsAtBack = AudioController.fakeCallCount("stopMicTest"))
            mouseClick(part("backBtnArea"))
            compare(backSpy.count, 1)
            compare(stopsAtBack, data.mic ? 1 : 0)
            compare(AudioController.fakeCallCount("stopSpeakerTest"), 0)
        }
    }
}
