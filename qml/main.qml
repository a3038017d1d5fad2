import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0
import "../brand_config.js" as Brand

// The one window of the program: six screens in a stack under the tab bar,
// the account set-up screen in their place while no account is usable, the
// active call over everything, the call-ended notice and the audio wizard.
//
// What the program that loads this file provides:
// - the controllers and models of the module OrbiVoiceQml 1.0;
// - hideOnClose (below): set it true while a system-tray icon is shown, so a
//   close only hides the window and the tray brings it back. While it is
//   false, as where the desktop has no tray, closing the window quits the
//   application (quitApplication), since a hidden window could not be reached.
// - quitApplication() calls Qt.quit(): the engine's quit signal, which
//   QQmlApplicationEngine passes to the application's quit.
// The screens reach the window through its id `root`: openAudioWizard(),
// quitApplication(), width, height and maximumWidth.
ApplicationWindow {
    id: root

    // The user dismissed the first-run set-up form in this run.
    property bool skippedSetup: false
    // The set-up screen replaces the tabs.
    readonly property bool needsSetup: SipController.editingExistingAccount
                                       || (!SipController.hasAccount && !SipController.registered && !skippedSetup)
    // The active-call overlay is shown.
    readonly property bool callActive: CallController.callState !== "idle"
                                       && CallController.callState !== "disconnected"
                                       && CallController.callState !== ""
    // Set by the program: a tray icon can bring a hidden window back.
    property bool hideOnClose: false

    function openAudioWizard() {
        audioWizardPopup.open()
    }

    function quitApplication() {
        Qt.quit()
    }

    // The argument is accepted and not used.
    function openSettingsPage(page) {
        navBar.currentIndex = 4
    }

    // The notice for the final SIP code of an ended call; a normal or
    // successful end (0 or less, 2xx) shows none.
    function showCallEndedToast(code, reason) {
        if (code <= 0 || (code >= 200 && code <= 299))
            return
        const texts = {
            486: "Busy", 480: "Unavailable", 408: "No Answer", 487: "Cancelled", 603: "Declined",
            404: "Number not found", 403: "Forbidden", 503: "Service Unavailable",
            401: "Authentication failed", 407: "Authentication failed"
        }
        let text = texts[code]
        if (text === undefined)
            text = reason ? code + " " + reason : "Call Ended (" + code + ")"
        callEndedToast.message = text
        callEndedToast.open()
    }

    visible: true
    width: 340
    height: 640
    minimumWidth: 300
    minimumHeight: 540
    title: Brand.appName
    color: Theme.backgroundColor

    onClosing: (close) => {
        if (hideOnClose) {
            close.accepted = false
            hide()
        } else {
            quitApplication()
        }
    }

    Binding {
        target: Theme
        property: "darkMode"
        value: SettingsController.darkMode
    }

    // Whether the set-up screen's last wait for a registration ended with the
    // account registered. Only then does its setupComplete() count: the form
    // may report completion on any later registration report (a refresh every
    // few minutes), which must not throw the user back to the Dialpad tab.
    QtObject {
        id: setupWait
        property bool endedRegistered: false
    }

    Connections {
        target: SipController
        function onRegistrationChanged() {
            if (!SipController.hasAccount)
                root.skippedSetup = false
        }
    }

    Connections {
        target: CallController
        function onCallStateChanged() {
            // The notice tells of the call before; it would lie over the
            // new call's buttons.
            if (CallController.callState === "incoming" || CallController.callState === "calling")
                callEndedToast.close()
            if (CallController.callState === "incoming" && !root.visible) {
                root.show()
                root.raise()
                root.requestActivate()
            }
            // hasVideo shares this notice, so the check runs at every call state;
            // the end of a call still reports its video, and the call screen
            // has then put the window back.
            const state = CallController.callState
            const callOver = state === "idle" || state === "disconnected" || state === ""
            if (!callOver && CallController.hasVideo && root.width < 720) {
                // A cap left by an earlier call would keep the window narrow.
                if (root.maximumWidth < 900)
                    root.maximumWidth = 900
                root.width = 900
                root.height = Math.max(root.height, 640)
            }
        }
        function onCallEnded() {
            root.showCallEndedToast(CallController.lastSipCode, CallController.failureReason)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        StackLayout {
            id: screenStack
            objectName: "screenStack"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: root.needsSetup ? 5 : navBar.currentIndex

            DialpadScreen {
                id: dialpadScreen
                objectName: "dialpadScreen"
            }
            ContactsScreen {
                id: contactsScreen
                objectName: "contactsScreen"
                onNavigateToChat: navBar.currentIndex = 3
            }
            RecentsScreen {
                id: recentsScreen
                objectName: "recentsScreen"
            }
            ChatScreen {
                id: chatScreen
                objectName: "chatScreen"
            }
            SettingsScreen {
                id: settingsScreen
                objectName: "settingsScreen"
            }
            AccountSetupScreen {
                id: accountSetupScreen
                objectName: "accountSetupScreen"
                onIsRegisteringChanged: setupWait.endedRegistered = !isRegistering && SipController.registered
                onSetupComplete: {
                    const waitEnded = setupWait.endedRegistered || (isRegistering && SipController.registered)
                    setupWait.endedRegistered = false
                    if (waitEnded)
                        navBar.currentIndex = 0
                }
                onSetupSkipped: {
                    root.skippedSetup = true
                    navBar.currentIndex = 0
                }
                onSetupCancelled: {
                    SipController.cancelEdit()
                    navBar.currentIndex = 0
                }
            }
        }

        NavBar {
            id: navBar
            objectName: "navBar"
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            visible: !root.needsSetup
            missedCallCount: 0
            unreadMessageCount: MessageController.unreadCount
            chatEnabled: SettingsController.chatEnabled
            onTabSelected: (index) => currentIndex = index
        }
    }

    ActiveCallScreen {
        id: activeCallScreen
        objectName: "activeCallScreen"
        anchors.fill: parent
        z: 100
        visible: root.callActive
    }

    Popup {
        id: callEndedToast
        objectName: "callEndedToast"

        property string message: ""

        parent: Overlay.overlay
        z: 200
        width: Math.min(root.width - 40, 320)
        x: (parent.width - width) / 2
        y: parent.height - height - 60
        padding: 14
        modal: false
        focus: false
        closePolicy: Popup.NoAutoClose

        background: Rectangle {
            radius: 10
            color: "#222222"
            opacity: 0.93
        }

        contentItem: Label {
            objectName: "callEndedToastLabel"
            text: callEndedToast.message
            // The reason phrase comes from the network.
            textFormat: Text.PlainText
            color: "#ffffff"
            font.pixelSize: 14
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        // Runs while the notice is open; a new text does not restart it.
        Timer {
            objectName: "callEndedToastTimer"
            interval: 3500
            running: callEndedToast.opened
            onTriggered: callEndedToast.close()
        }
    }

    Popup {
        id: audioWizardPopup
        objectName: "audioWizardPopup"
        parent: Overlay.overlay
        width: root.width - 40
        height: root.height - 80
        x: (parent.width - width) / 2
        y: (parent.height - height) / 2
        modal: true
        // Escape reaches a popup only while it has the focus.
        focus: true
        closePolicy: Popup.CloseOnEscape

        background: Rectangle {
            color: Theme.surfaceColor
            radius: Theme.radiusLarge
            border.width: 1
            border.color: Theme.borderColor
        }

        contentItem: AudioWizardScreen {
            objectName: "audioWizardScreen"
            onWizardFinished: audioWizardPopup.close()
        }
    }
}
