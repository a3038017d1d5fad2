import QtQuick
import QtQuick.Controls
import QtTest
import OrbiVoiceQml 1.0

// The call overlay over the fake CallController, in a host whose `root`
// stands in for the main window and records every size write in order.
Item {
    id: host
    width: 340
    height: 640

    QtObject {
        id: root

        property int width: 340
        property int height: 640
        property int maximumWidth: 16777215
        property var writes: []

        onWidthChanged: writes.push("width " + width)
        onHeightChanged: writes.push("height " + height)
        onMaximumWidthChanged: writes.push("maximumWidth " + maximumWidth)
    }

    // What lies beneath the overlay in the window.
    MouseArea {
        id: beneath
        property int presses: 0
        property int wheels: 0
        anchors.fill: parent
        onPressed: presses++
        onWheel: wheels++
    }

    ActiveCallScreen {
        id: screen
        anchors.fill: parent
    }

    TestCase {
        name: "ActiveCallScreen"
        when: windowShown

        function part(name) {
            const found = findChild(screen, name)
            verify(found, "no " + name)
            return found
        }

        // Shown on screen: the item and every parent up to the overlay.
        function shown(name) {
            return part(name).visible
        }

        function init() {
            CallController.fakeReset()
            screen.showDtmfPad = false
            screen.maximumWidthFound = null
            root.width = 340
            root.height = 640
            root.maximumWidth = 16777215
            root.writes = []
            beneath.presses = 0
            beneath.wheels = 0
        }

        // The button box lays its buttons out after the opening, and a press
        // before the next frame may miss them.
        function clickDialogButton(dialog, which) {
            const button = dialog.standardButton(which)
            tryVerify(() => {
                const at = button.mapToItem(dialog.contentItem.parent, 0, 0)
                return at.x >= 0 && at.x + button.width <= dialog.width
            }, 2000, "the dialog's buttons are not laid out")
            waitForRendering(dialog.contentItem)
            mouseClick(button)
            tryCompare(dialog, "visible", false)
        }

        function callIn(state, values) {
            const all = Object.assign({ callState: state, activeCallId: 7 }, values || {})
            CallController.fakeSet(all)
            CallController.fakeClearCalls()
        }

        // callState, the derived flags, the status text (audio, video) and
        // what each state shows.
        function test_callStates_data() {
            const states = [
                { state: "idle", flags: [false, false, false], audio: "", video: "" },
                { state: "incoming", flags: [true, false, false], audio: "Incoming Call", video: "Incoming Video Call" },
                { state: "calling", flags: [false, true, false], audio: "Calling...", video: "Video Calling..." },
                { state: "early", flags: [false, true, false], audio: "Ringing...", video: "Video Ringing..." },
                { state: "connecting", flags: [false, true, false], audio: "Connecting...", video: "Video Connecting..." },
                { state: "confirmed", flags: [false, false, true], audio: "Connected (SRTP)", video: "Video Connected (SRTP)" },
                { state: "hold", flags: [false, false, true], audio: "On Hold", video: "On Hold" },
                { state: "disconnected", flags: [false, false, false], audio: "Call Ended", video: "Video Call Ended" }
            ]
            const rows = []
            for (const s of states) {
                for (const video of [false, true])
                    rows.push({ tag: s.state + (video ? " video" : " audio"), state: s.state, video: video,
                                incoming: s.flags[0], outgoing: s.flags[1], connected: s.flags[2],
                                status: video ? s.video : s.audio })
            }
            return rows
        }

        function test_callStates(data) {
            callIn(data.state, { hasVideo: data.video, hasSrtp: true, remoteUri: "sip:201@pbx.test" })
            compare(screen.isIncoming, data.incoming)
            compare(screen.isOutgoing, data.outgoing)
            compare(screen.isConnected, data.connected)
            compare(screen.isVideoCall, data.video)
            compare(part("callStatus").text, data.status)

            const inVideo = data.video && data.connected
            compare(shown("srtpLock"), data.connected)
            compare(shown("avatar"), !inVideo)
            compare(shown("remoteName"), true)
            compare(part("remoteName").font.pixelSize, inVideo ? 16 : 22)
            compare(shown("videoArea"), inVideo)
            compare(shown("callDuration"), data.connected)
            compare(shown("durationPadlock"), data.connected)
            compare(shown("levelMeters"), data.connected)
            compare(shown("inCallControls"), data.connected)
            compare(shown("hangupButton"), data.connected)
            compare(shown("cameraButton"), inVideo)
            compare(shown("cancelButton"), data.outgoing)
            compare(shown("incomingButtons"), data.incoming)
            for (const name of ["declineButton", "answerButton", "answerVideoButton"])
                compare(shown(name), data.incoming)
            compare(shown("dtmfPad"), false)
        }

        function test_statusText_data() {
            return [
                { tag: "connected without SRTP", state: "confirmed", srtp: false, hold: false, text: "Connected", colour: Theme.accentColor },
                { tag: "held while confirmed", state: "confirmed", srtp: true, hold: true, text: "On Hold", colour: Theme.holdYellow },
                { tag: "hold", state: "hold", srtp: false, hold: true, text: "On Hold", colour: Theme.holdYellow },
                { tag: "ringing here", state: "incoming", srtp: false, hold: false, text: "Incoming Call", colour: "#ffffff" },
                { tag: "an unknown state", state: "unknown", srtp: false, hold: false, text: "", colour: "#ffffff" }
            ]
        }

        function test_statusText(data) {
            callIn(data.state, { hasSrtp: data.srtp, isOnHold: data.hold })
            compare(part("callStatus").text, data.text)
            verify(Qt.colorEqual(part("callStatus").color, data.colour), String(part("callStatus").color))
            compare(shown("srtpLock"), data.srtp && screen.isConnected)
        }

        // The status pulses while a call rings or is placed, and rests at 0.85.
        function test_statusPulse() {
            const status = part("callStatus")
            callIn("calling")
            tryVerify(() => status.opacity < 0.8, 2000, "no pulse while calling")
            callIn("early")
            tryVerify(() => status.opacity < 0.8, 2000, "no pulse while ringing")
            callIn("confirmed")
            compare(status.opacity, 0.85)
            wait(100)
            compare(status.opacity, 0.85)
        }

        function test_buttonsReachTheController_data() {
            return [
                { tag: "answer", state: "incoming", button: "answerButton", method: "answerCall", args: [7] },
                { tag: "answer with video", state: "incoming", button: "answerVideoButton", method: "answerVideoCall", args: [7] },
                { tag: "decline", state: "incoming", button: "declineButton", method: "hangupCall", args: [7] },
                { tag: "cancel", state: "early", button: "cancelButton", method: "hangupCall", args: [7] },
                { tag: "hang up", state: "confirmed", button: "hangupButton", method: "hangupCall", args: [7] },
                { tag: "hang up while held", state: "hold", button: "hangupButton", method: "hangupCall", args: [7] },
                { tag: "mute", state: "confirmed", button: "muteButton", method: "toggleMute", args: [] },
                { tag: "hold", state: "confirmed", button: "holdButton", method: "toggleHold", args: [] }
            ]
        }

        function test_buttonsReachTheController(data) {
            callIn(data.state)
            mouseClick(part(data.button))
            compare(CallController.fakeCalls(), [{ method: data.method, args: data.args }])
            compare(beneath.presses, 0)
        }

        function test_muteAndHoldLooks_data() {
            return [
                { tag: "neither", muted: false, held: false, mute: "Mute", hold: "Hold" },
                { tag: "muted", muted: true, held: false, mute: "Unmute", hold: "Hold" },
                { tag: "held", muted: false, held: true, mute: "Mute", hold: "Resume" }
            ]
        }

        function test_muteAndHoldLooks(data) {
            callIn("confirmed", { isMuted: data.muted, isOnHold: data.held })
            compare(findChild(part("muteButton"), "caption").text, data.mute)
            compare(findChild(part("holdButton"), "caption").text, data.hold)
            // The icon carries its colour: the danger or hold colour when on.
            compare(part("muteButton").iconSource.indexOf(encodeURIComponent(Theme.dangerColor.toString())) >= 0, data.muted)
            compare(part("holdButton").iconSource.indexOf(encodeURIComponent(Theme.holdYellow.toString())) >= 0, data.held)
            compare(Qt.colorEqual(part("muteButton").border.color, Theme.dangerColor), data.muted)
            compare(Qt.colorEqual(part("holdButton").border.color, Theme.holdYellow), data.held)
        }

        // The tone pad: its button toggles it, each key goes to sendDtmf
        // (a held "0" as "+"), and the end of the call closes it.
        function test_dtmfPad() {
            callIn("confirmed")
            mouseClick(part("dtmfButton"))
            verify(screen.showDtmfPad)
            verify(shown("dtmfPad"))
            tryCompare(screen, "dtmfPadHeight", 200)
            tryCompare(part("dtmfPad"), "opacity", 1)
            compare(findChild(part("dtmfButton"), "caption").text, "DTMF")

            mouseClick(part("key5"))
            part("dtmfPad").digitPressed("+")
            mouseClick(part("key#"))
            compare(CallController.fakeCallsTo("sendDtmf"), [["5"], ["+"], ["#"]])

            mouseClick(part("dtmfButton"))
            verify(!screen.showDtmfPad)
            verify(!shown("dtmfPad"))

            mouseClick(part("dtmfButton"))
            CallController.fakeSet({ callState: "disconnected" })
            verify(!screen.showDtmfPad)
        }

        function test_transfer_data() {
            return [
                { tag: "a URI", text: "sip:300@pbx.test", accept: true, sent: [["sip:300@pbx.test"]] },
                { tag: "as typed, blanks kept", text: " 300 ", accept: true, sent: [[" 300 "]] },
                { tag: "blanks alone", text: "  ", accept: true, sent: [["  "]] },
                { tag: "empty", text: "", accept: true, sent: [] },
                { tag: "cancelled", text: "sip:300@pbx.test", accept: false, sent: [] }
            ]
        }

        function test_transfer(data) {
            callIn("confirmed")
            const dialog = part("transferDialog")
            mouseClick(part("transferButton"))
            tryCompare(dialog, "opened", true)
            part("transferTarget").text = data.text
            clickDialogButton(dialog, data.accept ? Dialog.Ok : Dialog.Cancel)
            compare(CallController.fakeCallsTo("transfer"), data.sent)
            // The next opening starts empty.
            compare(part("transferTarget").text, "")
            compare(dialog.standardButton(Dialog.Ok).objectName, "transferOkButton")
            compare(dialog.standardButton(Dialog.Cancel).objectName, "transferCancelButton")
        }

        function test_formatDuration_data() {
            return [[0, "0:00"], [59, "0:59"], [65, "1:05"], [600, "10:00"], [3599, "59:59"],
                    [3600, "1:00:00"], [3725, "1:02:05"], [36000, "10:00:00"]]
                .map(([s, text]) => ({ tag: String(s), seconds: s, text: text }))
        }

        function test_formatDuration(data) {
            compare(part("callDuration").formatDuration(data.seconds), data.text)
            callIn("confirmed", { callDuration: data.seconds })
            compare(part("callDuration").text, data.text)
        }

        // Name line, address line and avatar from the two remote texts.
        function test_remoteNames_data() {
            return [
                { tag: "bare URI", display: "", uri: "sip:201@pbx.test", name: "201", address: "", letter: "2" },
                { tag: "incoming: From and Contact", display: "<sip:ann@10.0.0.5:5060>", uri: "\"Ann Smith\" <sip:ann@pbx.test>",
                  name: "ann", address: "Ann Smith", letter: "A" },
                { tag: "quoted name", display: "'Bob' <sip:bob@pbx.test>", uri: "sip:bob@pbx.test", name: "Bob", address: "bob", letter: "B" },
                { tag: "Unknown passed over", display: "Unknown", uri: "sips:carol@pbx.test;transport=tls", name: "carol", address: "", letter: "C" },
                { tag: "unknown passed over", display: "unknown", uri: "sip:dave@pbx.test", name: "dave", address: "", letter: "D" },
                { tag: "UNKNOWN kept", display: "UNKNOWN", uri: "sip:dave@pbx.test", name: "UNKNOWN", address: "dave", letter: "U" },
                { tag: "at sign first", display: "", uri: "@pbx.test", name: "@pbx.test", address: "", letter: "@" },
                { tag: "scheme in capitals", display: "", uri: "SIP:eve@pbx.test", name: "SIP:eve", address: "", letter: "S" },
                { tag: "no usable name", display: "  ", uri: "\"\"", name: "?", address: "", letter: "?" },
                { tag: "markup from a peer", display: "\"<b>x</b>\" <sip:m@pbx.test>", uri: "<img src=\"http://127.0.0.1:9/a.png\">",
                  name: "b", address: "img src=\"http://127.0.0.1:9/a.png\"", letter: "B" }
            ]
        }

        function test_remoteNames(data) {
            callIn("incoming", { remoteDisplayName: data.display, remoteUri: data.uri })
            compare(part("remoteName").text, data.name)
            compare(part("avatarLetter").text, data.letter)
            compare(shown("remoteAddress"), data.address !== "")
            if (data.address !== "")
                compare(part("remoteAddress").text, data.address)
            // Texts from the network are never read as markup.
            for (const name of ["remoteName", "remoteAddress", "avatarLetter", "callStatus"])
                compare(part(name).textFormat, Text.PlainText, name)
        }

        function test_levelMeters_data() {
            return [
                { tag: "silent", level: 0, colour: "#2ecc71", fill: 0 },
                { tag: "0.3 is green", level: 0.3, colour: "#2ecc71", fill: 0.3 },
                { tag: "0.31 is orange", level: 0.31, colour: "#f39c12", fill: 0.31 },
                { tag: "0.7 is orange", level: 0.7, colour: "#f39c12", fill: 0.7 },
                { tag: "0.71 is red", level: 0.71, colour: "#e74c3c", fill: 0.71 },
                { tag: "above 1 fills the track", level: 1.5, colour: "#e74c3c", fill: 1 }
            ]
        }

        function test_levelMeters(data) {
            callIn("confirmed", { rxLevel: data.level, txLevel: 0.1 })
            const rxBar = findChild(part("rxMeter"), "levelBar")
            const txBar = findChild(part("txMeter"), "levelBar")
            verify(Qt.colorEqual(rxBar.color, data.colour), String(rxBar.color))
            verify(Qt.colorEqual(txBar.color, "#2ecc71"))
            const track = rxBar.parent.width
            verify(track > 100)
            tryVerify(() => Math.abs(rxBar.width - track * data.fill) < 0.5, 2000, "bar width " + rxBar.width)
            verify(part("rxMeter").y < part("txMeter").y)
        }

        function test_videoArea() {
            callIn("confirmed", { hasVideo: true })
            const area = part("videoArea")
            const video = part("videoItem")
            tryVerify(() => area.height >= 280, 1000, "video area " + area.height + " high")
            compare(video.width, area.width - 2)
            compare(video.height, area.height - 2)
            verify(shown("waitingForVideo"))
        }

        // What the overlay does not take must not reach the window beneath.
        function test_backgroundTakesStrayInput() {
            callIn("confirmed")
            mousePress(screen, 5, screen.height / 2)
            mouseRelease(screen, 5, screen.height / 2)
            mouseWheel(screen, 5, screen.height / 2, 0, -120)
            compare(beneath.presses, 0)
            compare(beneath.wheels, 0)
            compare(CallController.fakeCalls(), [])
        }

        // The window size: growing raises the maximum before the width, and
        // the end of a call (or a placement that failed) gives back the
        // maximum the call found and the starting size.
        function test_windowSize_data() {
            const grow = ["maximumWidth 900", "width 600", "height 700"]
            const end = ["width 340", "height 640"]
            const reset = ["maximumWidth 16777215"].concat(end)
            return [
                { tag: "audio call", steps: [{ callState: "calling" }, { callState: "confirmed" }, { callState: "disconnected" }],
                  writes: end, final: [340, 640, 16777215] },
                { tag: "video call placed", steps: [{ callState: "calling", hasVideo: true }], writes: grow, final: [600, 700, 900] },
                { tag: "video call ended", steps: [{ callState: "calling", hasVideo: true }, { callState: "confirmed" },
                                                   { callState: "disconnected" }],
                  writes: grow.concat(reset), final: [340, 640, 16777215] },
                { tag: "answered with video before connecting", steps: [{ callState: "incoming" }, { hasVideo: true }],
                  writes: grow, final: [600, 700, 900] },
                { tag: "video off during the call", steps: [{ callState: "confirmed", hasVideo: true }, { hasVideo: false }],
                  writes: grow.concat(["width 340", "height 640", "maximumWidth 420"]), final: [340, 640, 420] },
                { tag: "video off, then the end", steps: [{ callState: "confirmed", hasVideo: true }, { hasVideo: false },
                                                          { callState: "disconnected" }],
                  writes: grow.concat(["width 340", "height 640", "maximumWidth 420", "maximumWidth 16777215"]),
                  final: [340, 640, 16777215] },
                { tag: "video cleared with the end", steps: [{ callState: "confirmed", hasVideo: true },
                                                              { callState: "idle", hasVideo: false }],
                  writes: grow.concat(reset), final: [340, 640, 16777215] },
                { tag: "placement failed", steps: [{ callState: "idle" }], writes: end, final: [340, 640, 16777215] }
            ]
        }

        function test_windowSize(data) {
            root.width = 500
            root.height = 600
            root.writes = []
            for (const step of data.steps)
                CallController.fakeSet(step)
            compare(root.writes, data.writes)
            compare([root.width, root.height, root.maximumWidth], data.final)
        }

        // The limit found before the call comes back, whatever it was, also
        // when a video call follows a video call.
        function test_windowLimitFoundIsRestored() {
            root.maximumWidth = 1000
            CallController.fakeSet({ callState: "confirmed", hasVideo: true })
            compare(root.maximumWidth, 900)
            CallController.fakeSet({ callState: "disconnected" })
            compare(root.maximumWidth, 1000)
            // The controller clears hasVideo unannounced: the next video call
            // grows the window when it connects.
            CallController.fakeSet({ callState: "calling" })
            CallController.fakeSet({ callState: "confirmed" })
            compare([root.width, root.height, root.maximumWidth], [600, 700, 900])
            CallController.fakeSet({ callState: "disconnected" })
            compare([root.width, root.height, root.maximumWidth], [340, 640, 1000])
        }

        function test_icons() {
            const uri = screen.svgIcon(screen.iconMic, Theme.dangerColor)
            verify(uri.startsWith("data:image/svg+xml,"))
            const svg = decodeURIComponent(uri.substring("data:image/svg+xml,".length))
            verify(svg.indexOf("viewBox=\"0 0 24 24\"") > 0)
            verify(svg.indexOf("fill=\"#e74c3c\"") > 0)
            verify(svg.indexOf("%1") < 0)
            for (const name of ["iconMic", "iconMicOff", "iconPause", "iconPlay", "iconDialpad", "iconPhoneForwarded",
                                "iconVideocam", "iconVideocamOff", "iconCallEnd", "iconCallAnswer"])
                compare(screen[name].split("%1").length, 2, name)
        }
    }
}
