import QtQuick
import QtTest
import OrbiVoiceQml 1.0

// The network page: the RTCP switch's start from the stored choice in every
// form the settings store gives it back, its toggles, and "Save Network
// Settings" storing both fields as typed, with its note.
Item {
    id: host
    width: 340
    height: 640

    Component {
        id: pageComponent
        NetworkSettings {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "NetworkSettings"
        when: windowShown

        function init() {
            SettingsController.fakeReset()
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

        // As the user types: a field's text stays bound to the controller.
        function typeInto(field, text) {
            mouseClick(field)
            verify(field.activeFocus)
            field.selectAll()
            if (text === "")
                keyClick(Qt.Key_Delete)
            for (const character of text)
                keyClick(character)
            compare(field.text, text)
        }

        // The settings file hands booleans back as texts.
        function test_rtcpStartsFromTheStoredChoice_data() {
            return [
                { tag: "true", stored: true, checked: true },
                { tag: "false", stored: false, checked: false },
                { tag: "text true", stored: "true", checked: true },
                { tag: "text false", stored: "false", checked: false },
                { tag: "absent", stored: undefined, checked: true }
            ]
        }

        function test_rtcpStartsFromTheStoredChoice(data) {
            if (data.stored !== undefined)
                SettingsController.setSetting("network/enableRtcp", data.stored)
            SettingsController.fakeClearCalls()
            const page = openPage()
            compare(part(page, "rtcpSwitch").checked, data.checked)
            // Reading stores nothing.
            compare(SettingsController.fakeCalls().length, 0)
        }

        function test_rtcpToggleIsStoredAtOnce() {
            const page = openPage()
            const rtcp = part(page, "rtcpSwitch")
            mouseClick(rtcp)
            mouseClick(rtcp)
            mouseClick(rtcp)
            compare(SettingsController.fakeCallsTo("setSetting"),
                    [["network/enableRtcp", false], ["network/enableRtcp", true], ["network/enableRtcp", false]])
            compare(SettingsController.fakeCallCount("save"), 0)
        }

        function test_fieldsShowTheStoredServers() {
            SettingsController.fakeSet({ stunServer: "stun.example.net:3478", turnServer: "turn.example.net:443" })
            const page = openPage()
            compare(part(page, "stunField").text, "stun.example.net:3478")
            compare(part(page, "turnField").text, "turn.example.net:443")
        }

        // Both typed texts reach the controller, although writing the STUN
        // server announces a change that re-reads the TURN field's binding.
        function test_saveTakesBothTextsAsTyped_data() {
            return [
                { tag: "both changed", stun: "stun.example.org:19302", turn: "turn.example.org:3478" },
                { tag: "stun cleared", stun: "", turn: "turn.example.org:3478" },
                { tag: "turn cleared", stun: "stun.example.org:19302", turn: "" },
                { tag: "stored unchecked", stun: " no port ", turn: "x" }
            ]
        }

        function test_saveTakesBothTextsAsTyped(data) {
            SettingsController.fakeSet({ stunServer: "old.stun:1", turnServer: "old.turn:2" })
            const page = openPage()
            let serversAtSave = []
            const spy = (method) => {
                if (method === "save")
                    serversAtSave.push([SettingsController.stunServer, SettingsController.turnServer])
            }
            SettingsController.fakeCalled.connect(spy)
            typeInto(part(page, "turnField"), data.turn)
            typeInto(part(page, "stunField"), data.stun)
            mouseClick(part(page, "saveNetworkButton"))
            SettingsController.fakeCalled.disconnect(spy)

            compare(serversAtSave, [[data.stun, data.turn]])
            compare(part(page, "stunField").text, data.stun)
            compare(part(page, "turnField").text, data.turn)
            // The button leaves the RTCP choice alone.
            compare(SettingsController.fakeCallCount("setSetting"), 0)
        }

        // A settingsChanged puts the stored values back over unsaved text.
        function test_unsavedTextFollowsTheController() {
            SettingsController.fakeSet({ stunServer: "a:1", turnServer: "b:2" })
            const page = openPage()
            typeInto(part(page, "stunField"), "typed:3")
            SettingsController.turnServer = "c:4"
            compare(part(page, "stunField").text, "a:1")
            compare(part(page, "turnField").text, "c:4")
        }

        function test_savedNoteAfterEverySave() {
            const page = openPage()
            const note = part(page, "savedIndicator")
            const save = part(page, "saveNetworkButton")
            compare(note.opacity, 0)
            verify(!note.visible)

            mouseClick(save)
            tryCompare(note, "opacity", 1)
            verify(note.visible)
            // A second save while the note shows stores again and leaves the
            // note running: a restart would begin again from nothing.
            mouseClick(save)
            compare(SettingsController.fakeCallCount("save"), 2)
            compare(note.opacity, 1)
            tryCompare(note, "opacity", 0, 5000)
            verify(!note.visible)

            mouseClick(save)
            tryCompare(note, "opacity", 1)
            compare(SettingsController.fakeCallCount("save"), 3)
        }

        function test_enterStoresNothing() {
            const page = openPage()
            typeInto(part(page, "stunField"), "stun.example.org:19302")
            keyClick(Qt.Key_Return)
            compare(SettingsController.fakeCallCount("save"), 0)
            compare(SettingsController.stunServer, "")
        }

        function test_focusedFieldBorder() {
            const page = openPage()
            const stun = part(page, "stunField")
            const turn = part(page, "turnField")
            mouseClick(stun)
            compare(stun.background.border.width, 2)
            compare(stun.background.border.color, Theme.primaryColor)
            compare(turn.background.border.width, 1)
            compare(turn.background.border.color, Theme.borderColor)
        }

        function test_backButton() {
            const page = openPage()
            const backSpy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: \"back\" }", host)
            backSpy.target = page
            mouseClick(part(page, "networkBackButton"))
            compare(backSpy.count, 1)
        }
    }
}
