import QtQuick
import QtTest
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// The settings screen over the fake controllers, hosted by a stand-in for the
// window `root` that counts the wizard and quit requests: the page stack, the
// registration state and its buttons, the Edit lock during a call, the dark
// mode and console log switches, the log view, the about block and the exit.
Item {
    id: root
    width: 340
    height: 640

    property int wizardRequests: 0
    property int quitRequests: 0

    function openAudioWizard() { ++wizardRequests }
    function quitApplication() { ++quitRequests }

    SettingsScreen {
        id: screen
        anchors.fill: parent
    }

    // The window's tab stack, on another tab.
    Component {
        id: hiddenScreen
        StackLayout {
            anchors.fill: parent
            currentIndex: 0
            Item {}
            SettingsScreen {}
        }
    }

    // What a plain text of the same font measures, to tell a text shown as
    // written from one read as markup.
    Text {
        id: plainReference
        visible: false
        textFormat: Text.PlainText
    }

    TextMetrics {
        id: narrowLetters
        text: "iiii"
    }
    TextMetrics {
        id: wideLetters
        text: "MMMM"
    }

    TestCase {
        id: testCase
        name: "SettingsScreen"
        when: windowShown

        function init() {
            SipController.fakeReset()
            CallController.fakeReset()
            SettingsController.fakeReset()
            screen.currentSubScreen = ""
            findChild(screen, "settingsList").contentY = 0
            root.wizardRequests = 0
            root.quitRequests = 0
        }

        function part(name) {
            const found = findChild(screen, name)
            verify(found, "no " + name)
            return found
        }

        // Brings an item of the settings list into view and clicks it, once
        // the layouts have placed it (a button just shown has no size yet,
        // and the list learns its new length a moment later).
        function clickInList(name) {
            const item = part(name)
            const list = part("settingsList")
            const bottom = () => item.mapToItem(list.contentItem, 0, item.height).y
            tryVerify(() => item.width > 0 && item.height > 0 && bottom() <= list.contentHeight, 5000,
                      name + " is not placed")
            list.contentY = Math.max(0, Math.min(bottom() - item.height - 40, list.contentHeight - list.height))
            mouseClick(item)
        }

        function test_pageStack_data() {
            return [
                { tag: "list", subScreen: "", index: 0, page: "settingsList" },
                { tag: "audio", subScreen: "audio", index: 1, page: "audioSettings" },
                { tag: "network", subScreen: "network", index: 2, page: "networkSettings" },
                { tag: "security", subScreen: "security", index: 3, page: "securitySettings" },
                { tag: "codecs", subScreen: "codecs", index: 4, page: "codecSettings" },
                { tag: "unknown name", subScreen: "wizard", index: 0, page: "settingsList" },
                { tag: "other case", subScreen: "Codecs", index: 0, page: "settingsList" }
            ]
        }

        function test_pageStack(data) {
            screen.currentSubScreen = data.subScreen
            compare(part("settingsPageStack").currentIndex, data.index)
            verify(part(data.page).visible)
        }

        function test_navigationRows_data() {
            return [
                { tag: "audio devices", entry: "settingsEntry_audio", subScreen: "audio", back: "" },
                { tag: "codecs", entry: "settingsEntry_codecs", subScreen: "codecs", back: "codecBackButton" },
                { tag: "network", entry: "settingsEntry_network", subScreen: "network", back: "networkBackButton" },
                { tag: "security", entry: "settingsEntry_security", subScreen: "security", back: "securityBackButton" }
            ]
        }

        function test_navigationRows(data) {
            clickInList(data.entry)
            compare(screen.currentSubScreen, data.subScreen)
            if (data.back === "")
                return
            mouseClick(part(data.back))
            compare(screen.currentSubScreen, "")
            verify(part("settingsList").visible)
        }

        function test_backReturnsToTheScrollPosition() {
            const list = part("settingsList")
            list.contentY = list.contentHeight - list.height
            const position = list.contentY
            verify(position > 0)
            screen.currentSubScreen = "network"
            mouseClick(part("networkBackButton"))
            compare(list.contentY, position)
        }

        function test_audioWizardRowOpensTheWizardOnly() {
            clickInList("settingsEntry_audioWizard")
            compare(root.wizardRequests, 1)
            compare(screen.currentSubScreen, "")
        }

        function test_registrationState_data() {
            return [
                { tag: "registered", registered: true, status: "UDP | alice@example.com",
                  shown: "UDP | alice@example.com", dot: Theme.callGreen },
                { tag: "registered, no text", registered: true, status: "", shown: "", dot: Theme.callGreen },
                { tag: "no text", registered: false, status: "", shown: "Not registered", dot: Theme.dangerColor },
                { tag: "unregistered", registered: false, status: "Unregistered", shown: "Unregistered",
                  dot: Theme.dangerColor },
                { tag: "failed", registered: false, status: "Registration failed: 403 Forbidden",
                  shown: "Registration failed: 403 Forbidden", dot: Theme.dangerColor }
            ]
        }

        function test_registrationState(data) {
            SipController.fakeSet({ registered: data.registered, statusText: data.status })
            compare(part("registrationStatusText").text, data.shown)
            tryCompare(part("registrationDot"), "color", data.dot)
            compare(part("unregisterButton").visible, data.registered)
            compare(part("reregisterButton").visible, !data.registered)
        }

        function test_registrationButtons_data() {
            return [
                { tag: "unregister", registered: true, button: "unregisterButton", call: "unregister" },
                { tag: "re-register", registered: false, button: "reregisterButton", call: "loadAndRegister" }
            ]
        }

        function test_registrationButtons(data) {
            SipController.fakeSet({ registered: data.registered, hasAccount: true })
            clickInList(data.button)
            compare(SipController.fakeCalls().map(c => c.method), [data.call])
        }

        function test_registrationButtonsShareTheRow() {
            const edit = part("editAccountButton")
            for (const registered of [true, false]) {
                SipController.fakeSet({ registered: registered })
                const button = part(registered ? "unregisterButton" : "reregisterButton")
                tryCompare(button, "width", edit.width)
                compare(button.y, edit.y)
                verify(button.x < edit.x)
            }
        }

        // A screen that was hidden from its start, as the Settings tab is
        // behind the Dialpad when the saved account registers at start-up.
        function test_registrationButtonsShareTheRowAfterAChangeWhileHidden_data() {
            return [
                { tag: "registered while hidden", from: false, to: true, button: "unregisterButton" },
                { tag: "unregistered while hidden", from: true, to: false, button: "reregisterButton" }
            ]
        }

        function test_registrationButtonsShareTheRowAfterAChangeWhileHidden(data) {
            SipController.fakeSet({ registered: data.from })
            const stack = createTemporaryObject(hiddenScreen, root)
            verify(stack)
            const hidden = stack.children[1]
            SipController.fakeSet({ registered: data.to })
            stack.currentIndex = 1
            const edit = findChild(hidden, "editAccountButton")
            const button = findChild(hidden, data.button)
            tryVerify(() => edit.width > 0)
            tryCompare(button, "width", edit.width)
            compare(button.y, edit.y)
            verify(button.x < edit.x)
        }

        // Edit Account works only while no call is in progress.
        function test_editLock_data() {
            return [
                { tag: "idle", state: "idle", enabled: true },
                { tag: "disconnected", state: "disconnected", enabled: true },
                { tag: "incoming", state: "incoming", enabled: false },
                { tag: "calling", state: "calling", enabled: false },
                { tag: "early", state: "early", enabled: false },
                { tag: "connecting", state: "connecting", enabled: false },
                { tag: "confirmed", state: "confirmed", enabled: false },
                { tag: "hold", state: "hold", enabled: false }
            ]
        }

        function test_editLock(data) {
            SipController.fakeSet({ registered: true, hasAccount: true })
            CallController.fakeSet({ callState: data.state })
            const edit = part("editAccountButton")
            compare(edit.editEnabled, data.enabled)
            compare(edit.opacity, data.enabled ? 1.0 : 0.4)
            clickInList("editAccountButton")
            compare(SipController.fakeCallCount("editAccount"), data.enabled ? 1 : 0)
            // Unregister stays available during a call.
            clickInList("unregisterButton")
            compare(SipController.fakeCallCount("unregister"), 1)
        }

        function test_editUnlocksWhenTheCallEnds() {
            CallController.fakeSet({ callState: "confirmed" })
            clickInList("editAccountButton")
            CallController.fakeSet({ callState: "disconnected" })
            clickInList("editAccountButton")
            compare(SipController.fakeCallCount("editAccount"), 1)
        }

        function test_darkModeSwitch() {
            let darkAtSave = []
            const spy = (method) => { if (method === "save") darkAtSave.push(SettingsController.darkMode) }
            SettingsController.fakeCalled.connect(spy)
            const toggle = part("darkModeSwitch")
            clickInList("darkModeSwitch")
            compare(SettingsController.darkMode, true)
            clickInList("darkModeSwitch")
            compare(SettingsController.darkMode, false)
            SettingsController.fakeCalled.disconnect(spy)
            // Each toggle writes the choice first, then saves it.
            compare(darkAtSave, [true, false])

            // The switch follows the controller.
            SettingsController.darkMode = true
            compare(toggle.checked, true)
        }

        function test_consoleLogSwitch() {
            const view = part("logView")
            const clear = part("clearLogButton")
            verify(!view.visible)
            verify(!clear.visible)

            clickInList("consoleLogSwitch")
            compare(SettingsController.consoleLogEnabled, true)
            verify(view.visible)
            verify(clear.visible)
            tryCompare(view, "height", 250)
            // The switch only shows the log; it stores nothing.
            compare(SettingsController.fakeCallCount("save"), 0)

            clickInList("consoleLogSwitch")
            compare(SettingsController.consoleLogEnabled, false)
            verify(!view.visible)
            verify(!clear.visible)
        }

        function test_logViewShowsTheLogAndClears() {
            SettingsController.fakeSet({ consoleLogEnabled: true, logText: "[I] one\n[W] two" })
            const text = part("logText")
            compare(text.text, "[I] one\n[W] two")
            // A fixed-width font: narrow and wide letters take the same room.
            narrowLetters.font = text.font
            wideLetters.font = text.font
            compare(narrowLetters.advanceWidth, wideLetters.advanceWidth)
            compare(text.font.pixelSize, 10)
            verify(text.readOnly)
            tryCompare(part("logView"), "height", 250)

            clickInList("clearLogButton")
            compare(SettingsController.fakeCallCount("clearLog"), 1)
            compare(text.text, "")
            SettingsController.logText = "[I] three"
            compare(text.text, "[I] three")
        }

        // Every change of the log brings its newest line into view, also after
        // the user scrolled up.
        function test_logViewFollowsTheNewestLine() {
            SettingsController.fakeSet({ consoleLogEnabled: true })
            const flick = part("logFlickable")
            tryCompare(part("logView"), "height", 250)
            let lines = []
            for (let i = 0; i < 60; ++i)
                lines.push("[I] line " + i)
            SettingsController.logText = lines.join("\n")
            verify(flick.contentHeight > flick.height)
            tryCompare(flick, "contentY", flick.contentHeight - flick.height)

            flick.contentY = 0
            lines.push("[I] line 60")
            SettingsController.logText = lines.join("\n")
            tryCompare(flick, "contentY", flick.contentHeight - flick.height)
        }

        // Texts from the network shown as written: markup in them is neither
        // rendered nor followed.
        function test_plainText_data() {
            const hostile = "Registration failed: 403 <b>Forbidden</b><img src=\"http://127.0.0.1:9/x.png\">"
            return [
                { tag: "status line", name: "registrationStatusText", text: hostile,
                  set: () => SipController.fakeSet({ statusText: hostile }) },
                { tag: "log view", name: "logText", text: "[W] " + hostile,
                  set: () => SettingsController.fakeSet({ consoleLogEnabled: true, logText: "[W] " + hostile }) }
            ]
        }

        function test_plainText(data) {
            data.set()
            const shown = part(data.name)
            compare(shown.text, data.text)
            compare(shown.textFormat, Text.PlainText)
            plainReference.font = shown.font
            plainReference.text = data.text
            compare(shown.implicitWidth, plainReference.implicitWidth)
        }

        function test_aboutBlock() {
            compare(part("aboutAppName").text, "Telvanta Softphone")
            compare(part("aboutVersion").text, "Version 1.1.4")
            compare(part("aboutCompany").text, "Telvanta")
            compare(part("aboutBy").text, "by Telvanta")
            // The brand leaves both support lines empty: they are hidden.
            verify(!part("aboutSupportEmail").visible)
            verify(!part("aboutSupportUrl").visible)
        }

        function test_exitButtonQuits() {
            clickInList("exitButton")
            compare(root.quitRequests, 1)
        }

        // The exit button ends the list, above the closing spacer.
        function test_listScrollsToTheExitButton() {
            const list = part("settingsList")
            verify(list.contentHeight > list.height)
            const exit = part("exitButton")
            const bottom = exit.mapToItem(list.contentItem, 0, exit.height).y
            compare(list.contentHeight - bottom, Theme.spacingXLarge + Theme.spacingSmall)
        }
    }
}
