import QtQuick
import QtTest
import OrbiVoiceQml 1.0
import "colors.js" as Colors

// The registration strip: dot colour and text per registration state.
Item {
    id: host
    width: 300
    height: 32

    StatusBar {
        id: bar
        anchors.fill: parent
    }

    TestCase {
        name: "StatusBar"
        when: windowShown

        function init() {
            SipController.fakeReset()
            host.width = 300
        }

        function test_state_data() {
            return [
                { tag: "registered, no text", registered: true, statusText: "", shown: "Registered", dot: Theme.callGreen },
                { tag: "not registered, no text", registered: false, statusText: "", shown: "Not registered",
                  dot: Theme.dangerColor },
                { tag: "registering", registered: false, statusText: "Registering...", shown: "Registering...",
                  dot: Theme.dangerColor },
                { tag: "registered with text", registered: true, statusText: "UDP | 1001@pbx.test",
                  shown: "UDP | 1001@pbx.test", dot: Theme.callGreen },
                { tag: "failure with reason", registered: false, statusText: "Registration failed: 403 Forbidden",
                  shown: "Registration failed: 403 Forbidden", dot: Theme.dangerColor }
            ]
        }

        function test_state(data) {
            SipController.fakeSet({ registered: data.registered, statusText: data.statusText })
            const text = findChild(bar, "statusText")
            const dot = findChild(bar, "statusDot")
            // The text changes at once, the dot fades.
            compare(text.text, data.shown)
            tryVerify(() => Colors.near(dot.color, data.dot), 2000)
        }

        function test_longTextElidesAndKeepsTheDot() {
            host.width = 120
            SipController.fakeSet({ statusText: "Registration failed: 408 Request Timeout from a registrar far away" })
            const text = findChild(bar, "statusText")
            const dot = findChild(bar, "statusDot")
            tryCompare(text, "truncated", true)
            compare(dot.width, 8)
            compare(dot.height, 8)
        }
    }
}
