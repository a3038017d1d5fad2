import QtQuick
import QtTest
import OrbiVoiceQml 1.0
import "colors.js" as Colors

// The dial screen: banner and strip per registration state, the field fed by
// the keypad and the backspace, DTMF during a call, and the calls that the
// two buttons place.
Item {
    id: host
    width: 340
    height: 560

    DialpadScreen {
        id: screen
        anchors.fill: parent
    }

    TestCase {
        name: "DialpadScreen"
        when: windowShown

        function init() {
            SipController.fakeReset()
            CallController.fakeReset()
            field().text = ""
            mouseMove(host, 1, host.height - 1)
        }

        function part(name) {
            const found = findChild(screen, name)
            verify(found, "no " + name)
            return found
        }

        function field() {
            return part("numberInput")
        }

        // Layouts place an item that has just appeared at their next polish.
        function settled(item) {
            for (let i = item; i; i = i.parent)
                verify(waitForItemPolished(i), "a layout was still to be polished")
            return item
        }

        function click(item) {
            settled(item)
            mouseMove(item)
            mouseClick(item)
        }

        function test_registrationState_data() {
            return [
                { tag: "at start", registered: false, identity: "", status: "",
                  banner: "Not registered", strip: "Not registered" },
                { tag: "registering", registered: false, identity: "1001@pbx.test [UDP]", status: "Registering...",
                  banner: "Registering...", strip: "Registering..." },
                { tag: "failed", registered: false, identity: "1001@pbx.test [UDP]",
                  status: "Registration failed: 403 Forbidden", banner: "Registration failed: 403 Forbidden",
                  strip: "Registration failed: 403 Forbidden" },
                { tag: "registered", registered: true, identity: "1001@pbx.test [UDP]", status: "UDP | 1001@pbx.test",
                  banner: "1001@pbx.test [UDP]", strip: null },
                { tag: "registered without identity", registered: true, identity: "", status: "UDP | 1001@pbx.test",
                  banner: "Ok", strip: null }
            ]
        }

        function test_registrationState(data) {
            SipController.fakeSet({ registered: data.registered, registeredIdentity: data.identity,
                                    statusText: data.status })
            const tone = data.registered ? "#2ecc71" : Theme.dangerColor
            const banner = part("registrationBanner")
            compare(part("registrationText").text, data.banner)
            verify(Colors.near(part("registrationText").color, tone))
            verify(Colors.near(banner.border.color, tone))
            verify(Colors.near(banner.color, Qt.rgba(Qt.tint(tone, "transparent").r, Qt.tint(tone, "transparent").g,
                                                     Qt.tint(tone, "transparent").b, 0.12)))
            tryVerify(() => Colors.near(part("registrationDot").color, tone), 2000)
            compare(part("unregisteredStrip").visible, data.strip !== null)
            if (data.strip !== null)
                compare(part("unregisteredText").text, data.strip)
        }

        // A long reason phrase ends in an ellipsis inside the strip instead of
        // running past the window's edges.
        function test_longStatusStaysInsideTheStrip() {
            SipController.fakeSet({ registered: false,
                                    statusText: "Registration failed: 408 Request Timeout from the upstream registrar" })
            const strip = settled(part("unregisteredStrip"))
            const text = part("unregisteredText")
            tryVerify(() => text.truncated)
            const left = () => text.mapToItem(strip, 0, 0).x
            tryVerify(() => left() >= 0 && left() + text.width <= strip.width, 5000,
                      "from " + left() + " to " + (left() + text.width) + " in " + strip.width)
        }

        // The strip's row and one spacing go to the keypad when it hides.
        function test_hiddenStripGivesItsRoomToTheKeypad() {
            const pad = part("dialpad")
            const withStrip = pad.height
            SipController.fakeSet({ registered: true })
            tryCompare(pad, "height", Math.min(320, withStrip + 28 + Theme.spacingMedium))
        }

        // A digit from the keypad; during a call it is also sent as DTMF.
        function test_keypadDigit_data() {
            return [
                { tag: "5 without a call", key: "5", hold: false, inCall: false, text: "5", dtmf: [] },
                { tag: "5 during a call", key: "5", hold: false, inCall: true, text: "5", dtmf: [["5"]] },
                { tag: "# during a call", key: "#", hold: false, inCall: true, text: "#", dtmf: [["#"]] },
                { tag: "0 clicked", key: "0", hold: false, inCall: false, text: "0", dtmf: [] },
                { tag: "0 held", key: "0", hold: true, inCall: false, text: "+", dtmf: [] },
                { tag: "0 held during a call", key: "0", hold: true, inCall: true, text: "+", dtmf: [["+"]] }
            ]
        }

        function test_keypadDigit(data) {
            CallController.fakeSet({ hasActiveCall: data.inCall })
            field().text = "12"
            const key = findChild(part("dialpad"), "key" + data.key)
            mouseMove(key)
            if (data.hold) {
                mousePress(key)
                tryCompare(field(), "text", "12" + data.text, 3000)
                mouseRelease(key)
            } else {
                mouseClick(key)
            }
            compare(field().text, "12" + data.text)
            compare(CallController.fakeCallsTo("sendDtmf"), data.dtmf)
        }

        function test_typedTextIsNeverSentAsDtmf() {
            CallController.fakeSet({ hasActiveCall: true })
            click(field())
            keyClick(Qt.Key_5)
            compare(field().text, "5")
            compare(CallController.fakeCallCount("sendDtmf"), 0)
        }

        function test_keypadKeepsTheFieldFocused() {
            click(field())
            verify(field().activeFocus)
            click(findChild(part("dialpad"), "key7"))
            verify(field().activeFocus)
        }

        function test_backspaceClickRemovesTheLastCharacter() {
            field().text = "12"
            const backspace = part("backspaceButton")
            verify(backspace.visible)
            click(backspace)
            compare(field().text, "1")
            click(backspace)
            compare(field().text, "")
            verify(!backspace.visible)
            field().text = "9"
            verify(backspace.visible)
        }

        function test_backspaceHoldEmptiesTheField() {
            field().text = "sip:1001@pbx.test"
            const backspace = settled(part("backspaceButton"))
            mouseMove(backspace)
            mousePress(backspace)
            tryCompare(field(), "text", "", 3000)
            mouseRelease(backspace)
            compare(field().text, "")
            // Typing after the hold starts from the empty field.
            field().text = "7"
            compare(field().text, "7")
        }

        // The dialled text without its surrounding blanks; blank text places
        // nothing. The field keeps what was typed.
        function test_callButtons_data() {
            return [
                { tag: "audio", button: "dialButton", text: "1001", method: "makeCall", target: "1001" },
                { tag: "audio, blanks around", button: "dialButton", text: " 1001 ", method: "makeCall", target: "1001" },
                { tag: "audio, SIP URI", button: "dialButton", text: "sip:bob@10.0.0.5", method: "makeCall",
                  target: "sip:bob@10.0.0.5" },
                { tag: "video", button: "videoDialButton", text: "1001", method: "makeVideoCall", target: "1001" },
                { tag: "video, tab and blank", button: "videoDialButton", text: "\tsip:bob@pbx.test ",
                  method: "makeVideoCall", target: "sip:bob@pbx.test" },
                { tag: "audio, empty", button: "dialButton", text: "", method: null },
                { tag: "audio, blanks only", button: "dialButton", text: "   ", method: null },
                { tag: "video, empty", button: "videoDialButton", text: "", method: null }
            ]
        }

        function test_callButtons(data) {
            field().text = data.text
            click(part(data.button))
            const calls = CallController.fakeCalls()
            if (data.method === null) {
                compare(calls, [])
            } else {
                compare(calls.length, 1)
                compare(calls[0].method, data.method)
                compare(calls[0].args, [data.target])
            }
            compare(field().text, data.text)
        }

        function test_redialPlacesTheSameCallAgain() {
            field().text = "1001"
            click(part("dialButton"))
            CallController.fakeSet({ callState: "disconnected" })
            CallController.callEnded()
            CallController.fakeSet({ callState: "idle" })
            click(part("dialButton"))
            compare(CallController.fakeCallsTo("makeCall"), [["1001"], ["1001"]])
        }

        function test_callButtonPressLook_data() {
            return [
                { tag: "audio", button: "dialButton", base: Theme.callGreen },
                { tag: "video", button: "videoDialButton", base: Theme.primaryColor }
            ]
        }

        function test_callButtonPressLook(data) {
            const button = part(data.button)
            verify(Colors.near(button.color, data.base))
            mouseMove(button)
            tryVerify(() => Colors.near(button.color, Qt.lighter(data.base, 1.1)))
            mousePress(button)
            tryCompare(button, "scale", 0.92)
            tryVerify(() => Colors.near(button.color, Qt.darker(data.base, 1.2)))
            mouseRelease(button)
            tryCompare(button, "scale", 1.0)
        }

        function test_themeFollowsForTheFieldOnly() {
            SipController.fakeSet({ registered: true })
            Theme.darkMode = true
            verify(Colors.near(field().color, "#ecf0f1"))
            verify(Colors.near(part("numberArea").color, "#16213e"))
            verify(Colors.near(part("registrationText").color, "#2ecc71"))
            Theme.darkMode = false
            verify(Colors.near(field().color, "#2c3e50"))
        }
    }
}
