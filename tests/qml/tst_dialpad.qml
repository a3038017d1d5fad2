import QtQuick
import QtTest
import OrbiVoiceQml 1.0

// The keypad: a click reports at its release, a long press gives "+" on "0"
// and nothing elsewhere, and the keys' sizes and looks.
Item {
    id: host
    width: 3 * 94 + 2 * 8
    height: 4 * 74 + 3 * 8

    Dialpad {
        id: pad
        anchors.fill: parent
    }

    SignalSpy {
        id: digits
        target: pad
        signalName: "digitPressed"
    }

    TestCase {
        name: "Dialpad"
        when: windowShown

        function init() {
            host.width = 3 * 94 + 2 * 8
            host.height = 4 * 74 + 3 * 8
            Theme.darkMode = false
            digits.clear()
        }

        function key(digit) {
            const found = findChild(pad, "key" + digit)
            verify(found, "no key " + digit)
            return found
        }

        function reported() {
            return digits.signalArguments.map(args => args[0])
        }

        function test_keysInReadingOrder() {
            compare(pad.buttons.map(b => b.digit), ["1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"])
            verify(key("2").x + key("2").parent.x > key("1").x + key("1").parent.x)
            verify(key("4").parent.y > key("1").parent.y)
        }

        function test_click_data() {
            return ["1", "5", "9", "*", "0", "#"].map(d => ({ tag: d, digit: d }))
        }

        function test_click(data) {
            mouseClick(key(data.digit))
            compare(reported(), [data.digit])
        }

        function test_clickReportsAtTheRelease() {
            mousePress(key("5"))
            compare(digits.count, 0)
            mouseRelease(key("5"))
            compare(reported(), ["5"])
        }

        function test_releaseOutsideReportsNothing() {
            const k = key("5")
            mousePress(k, k.width / 2, k.height / 2)
            mouseMove(k, k.width + 30, k.height / 2)
            mouseRelease(k, k.width + 30, k.height / 2)
            compare(digits.count, 0)
        }

        function test_longPressOnZeroGivesPlusAlone() {
            mousePress(key("0"))
            // "+" comes while the key is still held.
            tryCompare(digits, "count", 1, 3000)
            compare(reported(), ["+"])
            mouseRelease(key("0"))
            compare(reported(), ["+"])
        }

        function test_longPressElsewhereGivesNothing() {
            const area = findChild(key("7"), "keyArea")
            const held = createTemporaryObject(spyComponent, host, { target: area, signalName: "pressAndHold" })
            mousePress(key("7"))
            held.wait(3000)
            compare(digits.count, 0)
            mouseRelease(key("7"))
            compare(digits.count, 0)
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }

        function test_keySize_data() {
            return [
                { tag: "94x74 cells", cellWidth: 94, cellHeight: 74, diameter: 70 },
                { tag: "81x44 cells", cellWidth: 81, cellHeight: 44, diameter: 44 },
                { tag: "large cells", cellWidth: 150, cellHeight: 150, diameter: 70 },
                { tag: "narrow cells", cellWidth: 50, cellHeight: 90, diameter: 50 }
            ]
        }

        function test_keySize(data) {
            host.width = 3 * data.cellWidth + 2 * 8
            host.height = 4 * data.cellHeight + 3 * 8
            for (const b of pad.buttons) {
                const k = key(b.digit)
                compare(k.parent.width, data.cellWidth)
                compare(k.parent.height, data.cellHeight)
                compare(k.width, data.diameter)
                compare(k.height, data.diameter)
                compare(k.radius, data.diameter / 2)
            }
        }

        function test_labels_data() {
            return [
                { tag: "1", digit: "1", letters: "", size: 24 },
                { tag: "2", digit: "2", letters: "ABC", size: 24 },
                { tag: "7", digit: "7", letters: "PQRS", size: 24 },
                { tag: "9", digit: "9", letters: "WXYZ", size: 24 },
                { tag: "*", digit: "*", letters: "", size: 32 },
                { tag: "0", digit: "0", letters: "+", size: 24 },
                { tag: "#", digit: "#", letters: "", size: 32 }
            ]
        }

        function test_labels(data) {
            const digit = findChild(key(data.digit), "digit")
            const letters = findChild(key(data.digit), "letters")
            compare(digit.text, data.digit)
            compare(digit.font.pixelSize, data.size)
            compare(letters.visible, data.letters !== "")
            compare(letters.text, data.letters)
            compare(letters.font.pixelSize, 9)
        }

        // Key "3" is touched by no other test, so the pointer is not over it.
        function test_themeSwitchRecoloursTheKeys() {
            const k = key("3")
            const digit = findChild(k, "digit")
            const letters = findChild(k, "letters")
            verify(Qt.colorEqual(k.color, "#ffffff"))
            Theme.darkMode = true
            tryVerify(() => Qt.colorEqual(k.color, "#16213e"))
            verify(Qt.colorEqual(k.border.color, "#2c3e50"))
            tryVerify(() => Qt.colorEqual(digit.color, "#ecf0f1"))
            tryVerify(() => Qt.colorEqual(letters.color, "#95a5a6"))
        }

        function test_hoverAndPressedLook() {
            const k = key("6")
            const digit = findChild(k, "digit")
            mouseMove(k)
            tryVerify(() => Qt.colorEqual(k.color, Qt.rgba(Theme.primaryColor.r, Theme.primaryColor.g,
                                                           Theme.primaryColor.b, 0.08)))
            mousePress(k)
            tryCompare(k, "scale", 0.92)
            tryVerify(() => Qt.colorEqual(k.color, Theme.primaryColor))
            verify(Qt.colorEqual(k.border.color, Theme.primaryColor))
            tryVerify(() => Qt.colorEqual(digit.color, "#ffffff"))
            // A theme switch while the key is held keeps its pressed look.
            Theme.darkMode = true
            verify(Qt.colorEqual(k.color, Theme.primaryColor))
            verify(Qt.colorEqual(k.border.color, Theme.primaryColor))
            verify(Qt.colorEqual(digit.color, "#ffffff"))
            mouseRelease(k)
            tryCompare(k, "scale", 1.0)
            verify(Qt.colorEqual(k.border.color, "#2c3e50"))
        }
    }
}
