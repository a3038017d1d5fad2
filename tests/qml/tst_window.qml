import QtQuick
import QtQuick.Controls
import QtTest
import OrbiVoiceQml 1.0

// The main window over the fake controllers: setup gating, the set-up
// screen's signals, the tabs, the call overlay, the call-ended notice, the
// audio wizard and the theme.
TestCase {
    id: testCase
    name: "Window"
    when: windowShown

    property var window: null
    readonly property var mainComponent: Qt.createComponent("qrc:/qt/qml/OrbiVoiceQml/qml/main.qml")

    function part(name) {
        const found = findChild(window, name)
        verify(found, "no " + name)
        return found
    }

    // A first start by default: no account saved, none registered.
    function openWindow(account) {
        SipController.fakeReset()
        CallController.fakeReset()
        SettingsController.fakeReset()
        MessageController.fakeReset()
        if (account)
            SipController.fakeSet(account)
        compare(mainComponent.status, Component.Ready, mainComponent.errorString())
        window = createTemporaryObject(mainComponent, testCase)
        verify(window)
        return window
    }

    function shownIndex() {
        return part("screenStack").currentIndex
    }

    function test_windowAtStart() {
        openWindow()
        compare(window.title, "Telvanta")
        compare(window.width, 340)
        compare(window.height, 640)
        compare(window.minimumWidth, 300)
        compare(window.minimumHeight, 540)
        compare(window.visible, true)
        compare(window.skippedSetup, false)
        compare(window.hideOnClose, false)
        compare(part("navBar").currentIndex, 0)
    }

    function test_setupGating_data() {
        return [
            { tag: "first start", editing: false, hasAccount: false, registered: false, skipped: false, setup: true },
            { tag: "account saved", editing: false, hasAccount: true, registered: false, skipped: false, setup: false },
            { tag: "registered", editing: false, hasAccount: false, registered: true, skipped: false, setup: false },
            { tag: "skipped", editing: false, hasAccount: false, registered: false, skipped: true, setup: false },
            { tag: "editing while registered", editing: true, hasAccount: true, registered: true, skipped: false, setup: true },
            { tag: "editing after a skip", editing: true, hasAccount: false, registered: false, skipped: true, setup: true }
        ]
    }

    function test_setupGating(data) {
        openWindow({ editingExistingAccount: data.editing, hasAccount: data.hasAccount, registered: data.registered })
        part("navBar").currentIndex = 2
        window.skippedSetup = data.skipped
        compare(window.needsSetup, data.setup)
        compare(shownIndex(), data.setup ? 5 : 2)
        compare(part("navBar").visible, !data.setup)
        // A hidden bar takes no room.
        tryCompare(part("screenStack"), "height", window.contentItem.height - (data.setup ? 0 : 52))
        // The bar keeps its tab meanwhile.
        compare(part("navBar").currentIndex, 2)
    }

    function test_skipLastsUntilAReportFindsNoAccount() {
        openWindow()
        part("accountSetupScreen").setupSkipped()
        compare(window.skippedSetup, true)
        compare(shownIndex(), 0)
        verify(part("navBar").visible)

        // A report while an account is saved keeps the skip.
        SipController.fakeSet({ hasAccount: true, registered: true })
        SipController.fakeSet({ registered: false })
        compare(window.skippedSetup, true)
        // One while none is saved clears it; the form comes back.
        SipController.fakeSet({ hasAccount: false })
        compare(window.skippedSetup, false)
        compare(shownIndex(), 5)
    }

    function test_cancelledEditReturnsToTheDialpad() {
        openWindow({ hasAccount: true, registered: true })
        part("navBar").currentIndex = 4
        SipController.editingExistingAccount = true
        compare(shownIndex(), 5)
        part("accountSetupScreen").setupCancelled()
        compare(SipController.fakeCallCount("cancelEdit"), 1)
        compare(part("navBar").currentIndex, 0)
    }

    // setupComplete() selects the Dialpad tab only as the end of a wait of the
    // set-up screen that ended registered; a registration refresh does not.
    function test_setupComplete_data() {
        return [
            { tag: "wait ended registered", waited: true, registeredAtEnd: true, tab: 0 },
            { tag: "refresh with no wait", waited: false, registeredAtEnd: true, tab: 4 },
            { tag: "wait ended in failure", waited: true, registeredAtEnd: false, tab: 4 }
        ]
    }

    function test_setupComplete(data) {
        openWindow({ hasAccount: true })
        const setup = part("accountSetupScreen")
        part("navBar").currentIndex = 4
        if (data.waited) {
            setup.isRegistering = true
            SipController.fakeSet({ registered: data.registeredAtEnd })
            setup.isRegistering = false
        } else {
            SipController.fakeSet({ registered: data.registeredAtEnd })
        }
        setup.setupComplete()
        compare(part("navBar").currentIndex, data.tab)
    }

    function test_setupCompleteCountsOncePerWait() {
        openWindow({ hasAccount: true })
        const setup = part("accountSetupScreen")
        setup.isRegistering = true
        SipController.fakeSet({ registered: true })
        setup.isRegistering = false
        setup.setupComplete()
        compare(part("navBar").currentIndex, 0)
        // The user moves on; later refreshes leave the tab alone.
        part("navBar").currentIndex = 4
        SipController.fakeSet({ registered: true })
        setup.setupComplete()
        SipController.fakeSet({ registered: true })
        setup.setupComplete()
        compare(part("navBar").currentIndex, 4)
    }

    // A form that reports completion before it ends its wait counts as well.
    function test_setupCompleteWhileStillRegistering() {
        openWindow({ hasAccount: true, registered: true })
        const setup = part("accountSetupScreen")
        part("navBar").currentIndex = 1
        setup.isRegistering = true
        setup.setupComplete()
        compare(part("navBar").currentIndex, 0)
    }

    function test_navigateToChatSelectsTheChatPage_data() {
        return [{ tag: "chat on", chatEnabled: true }, { tag: "chat off", chatEnabled: false }]
    }

    function test_navigateToChatSelectsTheChatPage(data) {
        openWindow({ hasAccount: true })
        SettingsController.fakeSet({ chatEnabled: data.chatEnabled })
        part("navBar").currentIndex = 1
        part("contactsScreen").navigateToChat()
        compare(shownIndex(), 3)
        compare(part("navBar").chatEnabled, data.chatEnabled)
    }

    function test_tabBarFollowsTheControllers() {
        openWindow({ hasAccount: true })
        const bar = part("navBar")
        MessageController.fakeSet({ unreadCount: 7 })
        compare(bar.unreadMessageCount, 7)
        compare(bar.missedCallCount, 0)
        SettingsController.fakeSet({ chatEnabled: false })
        compare(bar.chatEnabled, false)
        compare(bar.height, 52)
        compare(bar.width, window.width)
    }

    function test_overlayFollowsTheCallState_data() {
        return [
            { tag: "idle", state: "idle", shown: false },
            { tag: "disconnected", state: "disconnected", shown: false },
            { tag: "empty", state: "", shown: false },
            { tag: "incoming", state: "incoming", shown: true },
            { tag: "calling", state: "calling", shown: true },
            { tag: "early", state: "early", shown: true },
            { tag: "connecting", state: "connecting", shown: true },
            { tag: "confirmed", state: "confirmed", shown: true },
            { tag: "hold", state: "hold", shown: true },
            { tag: "unknown", state: "unknown", shown: true }
        ]
    }

    function test_overlayFollowsTheCallState(data) {
        openWindow({ hasAccount: true })
        CallController.fakeSet({ callState: data.state })
        compare(window.callActive, data.shown)
        const overlay = part("activeCallScreen")
        compare(overlay.visible, data.shown)
        compare(overlay.z, 100)
        compare(overlay.width, window.width)
        compare(overlay.height, window.contentItem.height)
    }

    function test_incomingCallBringsAHiddenWindowBack() {
        openWindow({ hasAccount: true })
        window.hide()
        compare(window.visible, false)
        CallController.fakeSet({ callState: "calling" })
        compare(window.visible, false)
        CallController.fakeSet({ callState: "incoming" })
        compare(window.visible, true)
    }

    // The call overlay reacts to the same announcement first and asks for
    // 600 by 700; the window then widens that to 900.
    function test_videoWidensTheWindow_data() {
        return [
            { tag: "narrow", width: 340, height: 640, video: true, expectedWidth: 900, expectedHeight: 700 },
            { tag: "short", width: 500, height: 560, video: true, expectedWidth: 900, expectedHeight: 700 },
            { tag: "tall", width: 340, height: 800, video: true, expectedWidth: 900, expectedHeight: 700 },
            { tag: "already wide", width: 720, height: 600, video: true, expectedWidth: 900, expectedHeight: 700 },
            { tag: "audio", width: 340, height: 640, video: false, expectedWidth: 340, expectedHeight: 640 }
        ]
    }

    function test_videoWidensTheWindow(data) {
        openWindow({ hasAccount: true })
        // An earlier call's cap must not keep the window narrow.
        window.maximumWidth = 420
        window.width = data.width
        window.height = data.height
        CallController.fakeSet({ callState: "confirmed", hasVideo: data.video })
        compare(window.width, data.expectedWidth)
        compare(window.height, data.expectedHeight)
    }

    function test_videoWidensAgainAtTheNextCallState() {
        openWindow({ hasAccount: true })
        CallController.fakeSet({ callState: "confirmed", hasVideo: true })
        window.width = 500
        CallController.fakeSet({ callState: "hold" })
        compare(window.width, 900)
    }

    // The end of a video call still reports its video; the overlay has then
    // put the window back, and it stays so.
    function test_videoEndLeavesTheWindowAlone_data() {
        return [ { tag: "disconnected", state: "disconnected" }, { tag: "idle", state: "idle" } ]
    }

    function test_videoEndLeavesTheWindowAlone(data) {
        openWindow({ hasAccount: true })
        CallController.fakeSet({ callState: "confirmed", hasVideo: true })
        compare(window.width, 900)
        CallController.fakeSet({ callState: data.state })
        compare(window.width, 340)
        compare(window.height, 640)
    }

    function test_newCallClosesTheNotice_data() {
        return [
            { tag: "incoming", state: "incoming", closes: true },
            { tag: "calling", state: "calling", closes: true },
            { tag: "disconnected", state: "disconnected", closes: false }
        ]
    }

    function test_newCallClosesTheNotice(data) {
        openWindow({ hasAccount: true })
        const toast = part("callEndedToast")
        window.showCallEndedToast(486, "")
        tryCompare(toast, "opened", true)
        CallController.fakeSet({ callState: data.state })
        // At once: the notice's own time would close it too.
        compare(toast.visible, !data.closes)
    }

    function test_callEndedToast_data() {
        return [
            { tag: "486", code: 486, reason: "Busy Here", text: "Busy" },
            { tag: "480", code: 480, reason: "", text: "Unavailable" },
            { tag: "408", code: 408, reason: "Request Timeout", text: "No Answer" },
            { tag: "487", code: 487, reason: "", text: "Cancelled" },
            { tag: "603", code: 603, reason: "Decline", text: "Declined" },
            { tag: "404", code: 404, reason: "Not Found", text: "Number not found" },
            { tag: "403", code: 403, reason: "", text: "Forbidden" },
            { tag: "503", code: 503, reason: "", text: "Service Unavailable" },
            { tag: "401", code: 401, reason: "Unauthorized", text: "Authentication failed" },
            { tag: "407", code: 407, reason: "", text: "Authentication failed" },
            { tag: "500 with a reason", code: 500, reason: "Server Internal Error", text: "500 Server Internal Error" },
            { tag: "500 without a reason", code: 500, reason: "", text: "Call Ended (500)" },
            { tag: "300", code: 300, reason: "", text: "Call Ended (300)" },
            { tag: "reason in markup", code: 488, reason: "<img src='http://127.0.0.1:1/x'><b>No</b>",
              text: "488 <img src='http://127.0.0.1:1/x'><b>No</b>" },
            { tag: "0", code: 0, reason: "", text: null },
            { tag: "-1", code: -1, reason: "x", text: null },
            { tag: "200", code: 200, reason: "OK", text: null },
            { tag: "299", code: 299, reason: "", text: null }
        ]
    }

    function test_callEndedToast(data) {
        openWindow({ hasAccount: true })
        const toast = part("callEndedToast")
        CallController.fakeSet({ callState: "disconnected", lastSipCode: data.code, failureReason: data.reason })
        CallController.callEnded()
        if (data.text === null) {
            compare(toast.visible, false)
            compare(toast.message, "")
            return
        }
        compare(toast.visible, true)
        compare(toast.message, data.text)
        const label = findChild(toast.contentItem.parent, "callEndedToastLabel") || toast.contentItem
        compare(label.text, data.text)
        compare(label.textFormat, Text.PlainText)
    }

    function test_toastLooksAndPlace() {
        openWindow({ hasAccount: true })
        const toast = part("callEndedToast")
        window.showCallEndedToast(486, "")
        tryCompare(toast, "opened", true)
        compare(toast.width, 300)
        compare(toast.padding, 14)
        compare(toast.modal, false)
        compare(toast.focus, false)
        compare(toast.closePolicy, Popup.NoAutoClose)
        compare(toast.x, (window.width - toast.width) / 2)
        compare(toast.y + toast.height, window.contentItem.height - 60)
        // The window hears of its new size from the platform.
        window.width = 500
        tryCompare(toast, "width", 320)
    }

    function test_toastClosesAfterItsTimeAndKeepsItsTimer() {
        openWindow({ hasAccount: true })
        const toast = part("callEndedToast")
        const timer = findChild(window, "callEndedToastTimer") || toast.data.find(o => o.objectName === "callEndedToastTimer")
        verify(timer)
        compare(timer.interval, 3500)
        window.showCallEndedToast(486, "")
        tryCompare(toast, "opened", true)
        verify(timer.running)
        // A second notice while open replaces the text only.
        window.showCallEndedToast(603, "")
        compare(toast.message, "Declined")
        verify(toast.opened)
        // A successful end leaves the open notice alone.
        window.showCallEndedToast(200, "")
        compare(toast.message, "Declined")
        tryCompare(toast, "visible", false, 6000)
        compare(timer.running, false)
    }

    // Escape, which needs the window's keyboard focus, is tried by the C++
    // window test.
    function test_audioWizardPopup() {
        openWindow({ hasAccount: true })
        const popup = part("audioWizardPopup")
        compare(popup.visible, false)
        window.openAudioWizard()
        tryCompare(popup, "opened", true)
        compare(popup.modal, true)
        compare(popup.closePolicy, Popup.CloseOnEscape)
        compare(popup.width, window.width - 40)
        compare(popup.height, window.height - 80)
        compare(popup.x, 20)
        compare(popup.y, 40)
        // A press outside does not close it, nor does opening it again.
        mouseClick(window.contentItem, 5, 5)
        compare(popup.visible, true)
        window.openAudioWizard()
        compare(popup.visible, true)
        // The wizard's end closes it; the same wizard shows at the next opening.
        const wizard = popup.contentItem
        wizard.wizardFinished()
        tryCompare(popup, "visible", false)
        window.openAudioWizard()
        tryCompare(popup, "opened", true)
        compare(popup.contentItem, wizard)
    }

    function test_openSettingsPageSelectsTheSettingsTab() {
        openWindow({ hasAccount: true })
        window.openSettingsPage("audio")
        compare(part("navBar").currentIndex, 4)
        compare(shownIndex(), 4)
    }

    function test_darkModeFollowsTheSetting() {
        openWindow({ hasAccount: true })
        const bar = part("navBar")
        verify(Qt.colorEqual(window.color, "#f5f5f5"))
        SettingsController.darkMode = true
        compare(Theme.darkMode, true)
        verify(Qt.colorEqual(window.color, "#1a1a2e"))
        verify(Qt.colorEqual(bar.color, "#0f3460"))
        verify(Qt.colorEqual(part("audioWizardPopup").background.color, "#16213e"))
        SettingsController.darkMode = false
        compare(Theme.darkMode, false)
        verify(Qt.colorEqual(window.color, "#f5f5f5"))
    }

    function test_closeHidesOnlyWithATray() {
        openWindow({ hasAccount: true })
        window.hideOnClose = true
        window.close()
        compare(window.visible, false)
        // Without a tray the close quits the application: the C++ window test
        // checks that, since a quit would end this test run.
    }
}
