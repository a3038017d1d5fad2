import QtQuick
import QtTest
import OrbiVoiceQml 1.0

// The codec page: its switches start from the stored choices or the defaults
// without storing anything, every toggle reaches SipController once, and a
// codec switched off leaves its row usable.
Item {
    id: host
    width: 340
    height: 1200

    Component {
        id: pageComponent
        CodecSettings {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "CodecSettings"
        when: windowShown

        readonly property var defaults: ({
            "PCMU/8000": true, "PCMA/8000": true, "G722/16000": true, "opus/48000": true,
            "GSM/8000": false, "iLBC/8000": false, "speex/8000": false, "speex/16000": false,
            "H264/90000": true, "VP8/90000": true, "VP9/90000": false
        })

        function init() {
            SipController.fakeReset()
        }

        function openPage() {
            const page = createTemporaryObject(pageComponent, host)
            verify(page)
            return page
        }

        function part(page, name) {
            const found = findChild(page, name)
            verify(found, "no " + name)
            return found
        }

        function switchStates(page) {
            let states = {}
            for (const codec in defaults)
                states[codec] = part(page, "codecSwitch_" + codec).checked
            return states
        }

        function test_firstStartShowsTheDefaults() {
            const page = openPage()
            compare(switchStates(page), defaults)
            compare(SipController.fakeCallCount("setCodecEnabled"), 0)
        }

        function test_storedChoicesAreShown() {
            const stored = { "PCMU/8000": false, "GSM/8000": true, "speex/16000": true, "VP9/90000": true,
                             "H264/90000": false }
            for (const codec in stored)
                SipController.setCodecEnabled(codec, stored[codec])
            SipController.fakeClearCalls()

            const page = openPage()
            let expected = Object.assign({}, defaults, stored)
            compare(switchStates(page), expected)
            compare(SipController.fakeCallCount("setCodecEnabled"), 0)
        }

        // n toggles make n calls, alternating; the last decides.
        function test_toggles_data() {
            return [
                { tag: "GSM once", codec: "GSM/8000", toggles: 1 },
                { tag: "PCMU twice", codec: "PCMU/8000", toggles: 2 },
                { tag: "opus three times", codec: "opus/48000", toggles: 3 },
                { tag: "VP8 once", codec: "VP8/90000", toggles: 1 },
                { tag: "VP9 twice", codec: "VP9/90000", toggles: 2 }
            ]
        }

        function test_toggles(data) {
            const page = openPage()
            const toggle = part(page, "codecSwitch_" + data.codec)
            let expected = []
            let state = defaults[data.codec]
            for (let i = 0; i < data.toggles; ++i) {
                mouseClick(toggle)
                state = !state
                expected.push([data.codec, state])
                compare(toggle.checked, state)
            }
            compare(SipController.fakeCallsTo("setCodecEnabled"), expected)
            compare(SipController.getCodecEnabled(data.codec, !state), state)
        }

        // The codec's state never becomes its row's `enabled`.
        function test_switchedOffCodecKeepsItsRowUsable() {
            SipController.setCodecEnabled("PCMA/8000", false)
            const page = openPage()
            for (const codec of ["PCMA/8000", "PCMU/8000", "GSM/8000"]) {
                const toggle = part(page, "codecSwitch_" + codec)
                if (toggle.checked)
                    mouseClick(toggle)
                compare(toggle.checked, false)
                verify(part(page, "codecRow_" + codec).enabled, codec)
                verify(toggle.enabled, codec)
                mouseClick(toggle)
                compare(toggle.checked, true, codec)
            }
        }

        function test_separators_data() {
            return [
                { tag: "audio", card: "audioCodecCard", rows: 8 },
                { tag: "video", card: "videoCodecCard", rows: 3 }
            ]
        }

        // One under every row but the last of its card.
        function test_separators(data) {
            const page = openPage()
            const card = part(page, data.card)
            let rows = []
            let pending = [card]
            while (pending.length > 0) {
                const item = pending.shift()
                if (item.objectName && item.objectName.startsWith("codecRow_"))
                    rows.push(item)
                else
                    for (let i = 0; i < item.children.length; ++i)
                        pending.push(item.children[i])
            }
            compare(rows.length, data.rows)
            rows.sort((a, b) => a.y - b.y)
            rows.forEach((row, index) => {
                const separator = findChild(row, "codecSeparator")
                compare(separator.visible, index < rows.length - 1, row.objectName)
            })
        }

        function test_backButton() {
            const page = openPage()
            const backSpy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: \"back\" }", host)
            backSpy.target = page
            mouseClick(part(page, "codecBackButton"))
            compare(backSpy.count, 1)
            compare(SipController.fakeCallCount("setCodecEnabled"), 0)
        }
    }
}
