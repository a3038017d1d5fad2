import QtQuick
import QtTest
import OrbiVoiceQml 1.0
import "colors.js" as Colors

// The in-call buttons: looks per state, one signal per click, and a click
// that changes no state by itself.
Rectangle {
    id: host
    width: 400
    height: 220
    color: "#000000"

    CallControls {
        id: controls
        anchors.fill: parent
    }

    SignalSpy { id: muteSpy; target: controls; signalName: "muteClicked" }
    SignalSpy { id: holdSpy; target: controls; signalName: "holdClicked" }
    SignalSpy { id: dtmfSpy; target: controls; signalName: "dtmfClicked" }
    SignalSpy { id: transferSpy; target: controls; signalName: "transferClicked" }
    SignalSpy { id: hangupSpy; target: controls; signalName: "hangupClicked" }

    TestCase {
        name: "CallControls"
        when: windowShown

        readonly property var spies: ({ muteClicked: muteSpy, holdClicked: holdSpy, dtmfClicked: dtmfSpy,
                                        transferClicked: transferSpy, hangupClicked: hangupSpy })

        function init() {
            controls.isMuted = false
            controls.isOnHold = false
            controls.isDtmfVisible = false
            // The pointer away from every button.
            mouseMove(host, host.width - 1, host.height - 1)
            for (const name in spies)
                spies[name].clear()
        }

        function button(name) {
            const found = findChild(controls, name)
            verify(found, "no " + name)
            return found
        }

        // The pointer moves onto an item before it presses it: a press alone
        // (no move) leaves a MouseArea hovered after the pointer has gone.
        function press(item) {
            mouseMove(item)
            mousePress(item)
        }

        function click(item) {
            mouseMove(item)
            mouseClick(item)
        }

        function alpha(color, a) {
            return Qt.rgba(color.r, color.g, color.b, a)
        }

        // Each button's texts and colours for a set of flags: [name, caption,
        // circle text, active colour or null when inactive].
        function test_looks_data() {
            const primary = Theme.primaryColor
            const yellow = Theme.holdYellow
            return [
                { tag: "idle", muted: false, held: false, keypad: false, buttons: [
                      ["muteButton", "Mute", "OFF", null], ["holdButton", "Hold", "OFF", null],
                      ["keypadButton", "Keypad", "123", null], ["transferButton", "Transfer", "XFR", null]] },
                { tag: "muted", muted: true, held: false, keypad: false, buttons: [
                      ["muteButton", "Unmute", "ON", primary], ["holdButton", "Hold", "OFF", null]] },
                { tag: "on hold", muted: false, held: true, keypad: false, buttons: [
                      ["muteButton", "Mute", "OFF", null], ["holdButton", "Resume", "ON", yellow]] },
                { tag: "keypad open", muted: false, held: false, keypad: true, buttons: [
                      ["keypadButton", "Keypad", "123", primary], ["transferButton", "Transfer", "XFR", null]] },
                { tag: "everything on", muted: true, held: true, keypad: true, buttons: [
                      ["muteButton", "Unmute", "ON", primary], ["holdButton", "Resume", "ON", yellow],
                      ["keypadButton", "Keypad", "123", primary], ["transferButton", "Transfer", "XFR", null]] }
            ]
        }

        function test_looks(data) {
            controls.isMuted = data.muted
            controls.isOnHold = data.held
            controls.isDtmfVisible = data.keypad
            for (const [name, caption, shortLabel, active] of data.buttons) {
                const circle = button(name)
                const captionText = findChild(controls, name + "Caption")
                const shortText = findChild(controls, name + "ShortLabel")
                compare(captionText.text, caption, name)
                compare(shortText.text, shortLabel, name)
                if (active) {
                    tryVerify(() => Colors.near(circle.color, alpha(active, 0.3)), 2000, name + " fill")
                    verify(Colors.near(circle.border.color, active), name + " border")
                    verify(Colors.near(shortText.color, active), name + " text")
                    verify(Colors.near(captionText.color, active), name + " caption")
                } else {
                    tryVerify(() => Colors.near(circle.color, Qt.rgba(1, 1, 1, 0.1)), 2000, name + " fill")
                    verify(Colors.near(circle.border.color, Qt.rgba(1, 1, 1, 0.2)), name + " border")
                    verify(Colors.near(shortText.color, "#ffffff"), name + " text")
                    verify(Colors.near(captionText.color, Qt.rgba(1, 1, 1, 0.7)), name + " caption")
                }
            }
        }

        function test_click_data() {
            return [
                { tag: "mute", button: "muteButton", signal: "muteClicked" },
                { tag: "hold", button: "holdButton", signal: "holdClicked" },
                { tag: "keypad", button: "keypadButton", signal: "dtmfClicked" },
                { tag: "transfer", button: "transferButton", signal: "transferClicked" },
                { tag: "hang up", button: "hangupButton", signal: "hangupClicked" }
            ]
        }

        function test_click(data) {
            click(button(data.button))
            for (const name in spies)
                compare(spies[name].count, name === data.signal ? 1 : 0, name)
            // The click changes no state: the user sets the flags.
            compare(controls.isMuted, false)
            compare(controls.isOnHold, false)
            compare(controls.isDtmfVisible, false)
            compare(findChild(controls, "muteButtonCaption").text, "Mute")
        }

        function test_pressShrinksAndDarkens() {
            controls.isOnHold = true
            const hold = button("holdButton")
            press(hold)
            tryCompare(hold, "scale", 0.9)
            tryVerify(() => Colors.near(hold.color, Qt.darker(Theme.holdYellow, 1.2)))
            // Released outside: no signal.
            mouseMove(hold, hold.width + 40, hold.height / 2)
            mouseRelease(hold, hold.width + 40, hold.height / 2)
            compare(holdSpy.count, 0)
            tryCompare(hold, "scale", 1.0)
        }

        function test_hover_data() {
            return [
                { tag: "inactive", active: false, idle: Qt.rgba(1, 1, 1, 0.1), hovered: Qt.rgba(1, 1, 1, 0.15) },
                { tag: "active", active: true, idle: alpha(Theme.primaryColor, 0.3), hovered: alpha(Theme.primaryColor, 0.4) }
            ]
        }

        function test_hover(data) {
            controls.isMuted = data.active
            const mute = button("muteButton")
            tryVerify(() => Colors.near(mute.color, data.idle))
            mouseMove(mute)
            tryVerify(() => Colors.near(mute.color, data.hovered))
        }

        function test_hangupLooks() {
            const hangup = button("hangupButton")
            verify(Colors.near(hangup.color, Theme.callRed))
            compare(hangup.width, 68)
            mouseMove(hangup)
            tryVerify(() => Colors.near(hangup.color, Qt.lighter(Theme.callRed, 1.1)))
            press(hangup)
            tryVerify(() => Colors.near(hangup.color, Qt.darker(Theme.callRed, 1.3)))
            tryCompare(hangup, "scale", 0.9)
            mouseRelease(hangup)
            compare(hangupSpy.count, 1)
        }
    }
}
