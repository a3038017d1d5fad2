import QtQuick
import QtQuick.Controls
import QtTest
import OrbiVoiceQml 1.0

// The account set-up form: how it ends a wait on the controllers' reports, the
// map it submits, how it fills itself from the saved account, what it refuses
// while registering, its links, and error texts shown as plain text.
Item {
    id: host
    width: 340
    height: 900

    Component {
        id: screenComponent
        AccountSetupScreen {
            anchors.fill: parent
        }
    }

    SignalSpy { id: completeSpy; signalName: "setupComplete" }
    SignalSpy { id: skippedSpy; signalName: "setupSkipped" }
    SignalSpy { id: cancelledSpy; signalName: "setupCancelled" }

    TestCase {
        id: testCase
        name: "AccountSetupScreen"
        when: windowShown

        property var screen: null

        readonly property var plainAccount: ({
            server: "sip.example.org", username: "alice", password: "s3cret", displayName: "Alice A",
            outboundProxy: "", authUsername: "", registrationExpiry: 300, transport: "UDP",
            srtpPolicy: "disabled", provisioned: false, allowManualEdit: true, chatEnabled: true
        })

        function init() {
            SipController.fakeReset()
            ProvisionController.fakeReset()
            screen = createTemporaryObject(screenComponent, host)
            verify(screen)
            for (const spy of [completeSpy, skippedSpy, cancelledSpy]) {
                spy.target = screen
                spy.clear()
            }
        }

        function part(name) {
            const found = findChild(screen, name)
            verify(found, "no " + name)
            return found
        }

        function click(name) {
            const item = part(name)
            // Positioners place their items at the next polish: place them now.
            for (let p = item.parent; p; p = p.parent) {
                if (typeof p.forceLayout === "function")
                    p.forceLayout()
            }
            // Scroll the item into view: clicks land where the item is shown.
            const y = item.mapToItem(screen.contentItem, 0, 0).y
            screen.contentY = Math.max(0, Math.min(y - 40, screen.contentHeight - screen.height))
            mouseClick(item)
        }

        function fillManual(server, username, password) {
            click("manualTab")
            part("serverField").text = server
            part("usernameField").text = username
            part("passwordField").text = password
        }

        function waiting() {
            return screen.isRegistering
        }

        // What the form shows once a report has been handled.
        function checkShown(error, stillWaiting) {
            compare(screen.isRegistering, stillWaiting)
            compare(screen.errorMessage, error)
            compare(part("setupErrorBox").visible, error !== "")
            compare(part("setupErrorText").text, error)
            compare(part("setupStatusBox").visible, stillWaiting)
            compare(part("setupSpinner").visible, stillWaiting)
            compare(findChild(screen, screen.editMode ? "cancelLink" : "skipLink").visible, !stillWaiting)
        }

        function test_reactionToRegistrationReports_data() {
            const failed403 = "Registration failed: 403 Forbidden"
            return [
                { tag: "registered while waiting", waiting: true, registered: true, status: 200,
                  text: "UDP | alice@sip.example.org", complete: true, error: "", stillWaiting: false },
                { tag: "registered while editing", editing: true, waiting: true, registered: true, status: 200,
                  text: "TLS | alice@sip.example.org", complete: true, error: "", stillWaiting: false },
                { tag: "refresh while idle", waiting: false, registered: true, status: 200,
                  text: "UDP | alice@sip.example.org", complete: false, error: "", stillWaiting: false },
                { tag: "failure while idle", waiting: false, registered: false, status: 403,
                  text: failed403, complete: false, error: "", stillWaiting: false },
                { tag: "creation, status 0", waiting: true, registered: false, status: 0,
                  text: "Registering...", complete: false, error: "", stillWaiting: true },
                { tag: "status 183, no success", waiting: true, registered: false, status: 183,
                  text: "", complete: false, error: "", stillWaiting: true },
                { tag: "status 299, no success", waiting: true, registered: false, status: 299,
                  text: "", complete: false, error: "", stillWaiting: true },
                { tag: "refused", waiting: true, registered: false, status: -1,
                  text: "Account requires server and username", complete: false,
                  error: "Account requires server and username", stillWaiting: false },
                { tag: "refused while editing", editing: true, waiting: true, registered: false, status: -1,
                  text: "Account requires server and username", complete: false,
                  error: "Account requires server and username", stillWaiting: false },
                { tag: "engine failure", waiting: true, registered: false, status: -1,
                  text: "Failed to create SIP account", complete: false,
                  error: "Failed to create SIP account", stillWaiting: false },
                { tag: "negative, no text", waiting: true, registered: false, status: -1, text: "",
                  complete: false, error: "Registration failed. Check your credentials.", stillWaiting: false },
                { tag: "403", waiting: true, registered: false, status: 403, text: failed403,
                  complete: false, error: failed403, stillWaiting: false },
                { tag: "403 while editing", editing: true, waiting: true, registered: false, status: 403,
                  text: failed403, complete: false, error: failed403, stillWaiting: false },
                { tag: "302", waiting: true, registered: false, status: 302,
                  text: "Registration failed: 302 Moved Temporarily", complete: false,
                  error: "Registration failed: 302 Moved Temporarily", stillWaiting: false },
                { tag: "300, no text", waiting: true, registered: false, status: 300, text: "",
                  complete: false, error: "Registration failed (error 300)", stillWaiting: false }
            ]
        }

        function test_reactionToRegistrationReports(data) {
            if (data.editing) {
                SipController.fakeSetResult("savedAccount", plainAccount)
                SipController.fakeSet({ editingExistingAccount: true })
            }
            screen.isRegistering = data.waiting
            SipController.fakeSet({ registered: data.registered, registrationStatus: data.status,
                                    statusText: data.text })
            compare(completeSpy.count, data.complete ? 1 : 0)
            checkShown(data.error, data.stillWaiting)
            if (data.stillWaiting)
                compare(part("setupStatusText").text, data.text !== "" ? data.text : "Connecting...")
            // The edit goes on after a failure: the form stays in edit mode.
            compare(screen.editMode, !!data.editing)
        }

        // The window takes setupComplete() only after isRegistering turned
        // false while registered; the order matters.
        function test_waitEndsBeforeCompletion() {
            let waitingAtSignal = null
            screen.setupComplete.connect(() => waitingAtSignal = screen.isRegistering)
            screen.isRegistering = true
            SipController.fakeSet({ registered: true, registrationStatus: 200 })
            compare(waitingAtSignal, false)
            // Refreshes after the wait change nothing.
            SipController.fakeSet({ registered: true, registrationStatus: 200 })
            SipController.fakeSet({ registered: true, registrationStatus: 200 })
            compare(completeSpy.count, 1)
        }

        function test_manualCourse() {
            fillManual("sip.example.org", "alice", "s3cret")
            click("registerButton")
            verify(waiting())
            compare(SipController.fakeCallCount("submitAccount"), 1)
            // The controller reports the creation, then the registrar's answer.
            SipController.fakeSet({ registered: false, registrationStatus: 0, statusText: "Registering..." })
            checkShown("", true)
            compare(part("setupStatusText").text, "Registering...")
            compare(part("actionLabel").text, "Connecting...")
            SipController.fakeSet({ registered: true, registrationStatus: 200, statusText: "UDP | alice@sip.example.org" })
            compare(completeSpy.count, 1)
            checkShown("", false)
        }

        function test_provisioningCourse() {
            part("provUsernameField").text = "bob"
            part("provPasswordField").text = "pw 1"
            click("provisionButton")
            compare(ProvisionController.fakeCallsTo("provision"), [["bob", "pw 1"]])
            compare(SipController.fakeCallCount("submitAccount"), 0)
            checkShown("", true)
            compare(part("setupStatusText").text, "Connecting...")
            // The provisioned account is handed on and registers.
            SipController.fakeSet({ registered: false, registrationStatus: 0, statusText: "Registering..." })
            SipController.fakeSet({ registered: true, registrationStatus: 200, statusText: "UDP | bob@x" })
            compare(completeSpy.count, 1)
        }

        function test_sameProvisioningErrorTwice() {
            const error = "Network error: Connection refused"
            part("provUsernameField").text = "bob"
            part("provPasswordField").text = "pw"
            for (let attempt = 1; attempt <= 2; ++attempt) {
                click("provisionButton")
                compare(ProvisionController.fakeCallCount("provision"), attempt)
                checkShown("", true)
                // The request starts: the error is emptied, which ends nothing.
                ProvisionController.fakeSet({ error: "" })
                checkShown("", true)
                ProvisionController.fakeSet({ error: error })
                checkShown(error, false)
            }
            compare(completeSpy.count, 0)
        }

        function test_submitCondition_data() {
            return [
                { tag: "provision, both", tab: 0, prov: ["u", "p"], manual: ["", "", ""], can: true },
                { tag: "provision, no password", tab: 0, prov: ["u", ""], manual: ["s", "u", "p"], can: false },
                { tag: "provision, blanks count", tab: 0, prov: [" ", " "], manual: ["", "", ""], can: true },
                { tag: "manual, all three", tab: 1, prov: ["", ""], manual: ["s", "u", "p"], can: true },
                { tag: "manual, no server", tab: 1, prov: ["u", "p"], manual: ["", "u", "p"], can: false },
                { tag: "manual, no user", tab: 1, prov: ["", ""], manual: ["s", "", "p"], can: false },
                { tag: "manual, no password", tab: 1, prov: ["", ""], manual: ["s", "u", ""], can: false },
                { tag: "manual, blanks count", tab: 1, prov: ["", ""], manual: [" ", " ", " "], can: true }
            ]
        }

        function test_submitCondition(data) {
            screen.activeTab = data.tab
            part("provUsernameField").text = data.prov[0]
            part("provPasswordField").text = data.prov[1]
            part("serverField").text = data.manual[0]
            part("usernameField").text = data.manual[1]
            part("passwordField").text = data.manual[2]
            const button = part(data.tab === 0 ? "provisionButton" : "registerButton")
            compare(button.canSubmit, data.can)
            if (!data.can)
                verify(Qt.colorEqual(button.color, Theme.borderColor))
            click(button.objectName)
            compare(ProvisionController.fakeCallCount("provision") + SipController.fakeCallCount("submitAccount"),
                    data.can ? 1 : 0)
            compare(screen.isRegistering, data.can)
        }

        function test_submittedMap_data() {
            return [
                { tag: "empty", expiry: "", sent: 300 },
                { tag: "5", expiry: "5", sent: 300 },
                { tag: "29", expiry: "29", sent: 300 },
                { tag: "30", expiry: "30", sent: 30 },
                { tag: "45", expiry: "45", sent: 45 },
                { tag: "86400", expiry: "86400", sent: 86400 }
            ]
        }

        function test_submittedMap(data) {
            fillManual(" sip.example.org ", "alice", " pw ")
            part("displayNameField").text = "Alice A"
            part("outboundProxyField").text = "sip:proxy.example.org:5060"
            click("advancedToggle")
            part("authUsernameField").text = "alice-auth"
            click("transportSegment_TLS")
            click("srtpPolicy_mandatory")
            // Typed, so the validator lets it stand as the user leaves it.
            const expiry = part("expiryField")
            expiry.forceActiveFocus()
            expiry.selectAll()
            keyClick(Qt.Key_Backspace)
            for (const digit of data.expiry)
                keyClick(digit)
            compare(expiry.text, data.expiry)

            click("registerButton")
            const calls = SipController.fakeCallsTo("submitAccount")
            compare(calls.length, 1)
            const map = calls[0][0]
            compare(Object.keys(map).sort(), ["allowManualEdit", "authUsername", "chatEnabled", "displayName",
                                              "outboundProxy", "password", "provisioned", "registrationExpiry",
                                              "server", "srtpPolicy", "transport", "username"])
            // Texts as typed: SipController trims them.
            compare(map.server, " sip.example.org ")
            compare(map.username, "alice")
            compare(map.password, " pw ")
            compare(map.displayName, "Alice A")
            compare(map.outboundProxy, "sip:proxy.example.org:5060")
            compare(map.authUsername, "alice-auth")
            compare(map.transport, "TLS")
            compare(map.srtpPolicy, "mandatory")
            compare(typeof map.registrationExpiry, "number")
            compare(map.registrationExpiry, data.sent)
            compare(map.provisioned, false)
            compare(map.allowManualEdit, true)
            compare(map.chatEnabled, true)
        }

        function test_loadSavedValues_data() {
            return [
                { tag: "plain account", account: {}, transport: "UDP", srtp: "disabled", expiry: "300",
                  advanced: false },
                { tag: "transport in small letters", account: { transport: "tcp" }, transport: "TCP",
                  srtp: "disabled", expiry: "300", advanced: false },
                { tag: "TLS", account: { transport: "TLS" }, transport: "TLS", srtp: "disabled", expiry: "300",
                  advanced: false },
                { tag: "no transport", account: { transport: "" }, transport: "UDP", srtp: "disabled",
                  expiry: "300", advanced: false },
                { tag: "unknown transport", account: { transport: "sctp" }, transport: "SCTP", srtp: "disabled",
                  expiry: "300", advanced: false },
                { tag: "auth user name", account: { authUsername: "a2" }, transport: "UDP", srtp: "disabled",
                  expiry: "300", advanced: true },
                { tag: "expiry 600", account: { registrationExpiry: 600 }, transport: "UDP", srtp: "disabled",
                  expiry: "600", advanced: true },
                { tag: "expiry above the validator", account: { registrationExpiry: 100000 }, transport: "UDP",
                  srtp: "disabled", expiry: "100000", advanced: true },
                { tag: "expiry 0", account: { registrationExpiry: 0 }, transport: "UDP", srtp: "disabled",
                  expiry: "300", advanced: false },
                { tag: "expiry absent", account: { registrationExpiry: undefined }, transport: "UDP",
                  srtp: "disabled", expiry: "300", advanced: false },
                { tag: "SRTP in capitals", account: { srtpPolicy: "Mandatory" }, transport: "UDP",
                  srtp: "mandatory", expiry: "300", advanced: true },
                { tag: "SRTP optional", account: { srtpPolicy: "optional" }, transport: "UDP", srtp: "optional",
                  expiry: "300", advanced: true },
                { tag: "no SRTP", account: { srtpPolicy: "" }, transport: "UDP", srtp: "disabled",
                  expiry: "300", advanced: false }
            ]
        }

        function test_loadSavedValues(data) {
            const account = Object.assign({}, plainAccount, data.account)
            if (data.account.hasOwnProperty("registrationExpiry") && data.account.registrationExpiry === undefined)
                delete account.registrationExpiry
            SipController.fakeSetResult("savedAccount", account)
            screen.errorMessage = "old error"
            SipController.fakeSet({ editingExistingAccount: true })

            compare(screen.activeTab, 1)
            compare(screen.errorMessage, "")
            compare(part("provUsernameField").text, "alice")
            compare(part("provPasswordField").text, "s3cret")
            compare(part("serverField").text, "sip.example.org")
            compare(part("usernameField").text, "alice")
            compare(part("passwordField").text, "s3cret")
            compare(part("passwordField").echoMode, TextInput.Password)
            compare(part("provPasswordField").echoMode, TextInput.Password)
            compare(part("displayNameField").text, "Alice A")
            compare(part("authUsernameField").text, account.authUsername)
            compare(part("expiryField").text, data.expiry)
            compare(screen.currentTransport, data.transport)
            compare(screen.currentSrtp, data.srtp)
            compare(screen.showAdvanced, data.advanced)
            compare(part("advancedSection").visible, data.advanced)
            for (const value of ["UDP", "TCP", "TLS"])
                compare(part("transportSegment_" + value).selected, value === data.transport, value)
            for (const value of ["disabled", "optional", "mandatory"])
                compare(part("srtpPolicy_" + value).selected, value === data.srtp, value)
            compare(part("setupSubtitle").text, "Edit your SIP account")
            compare(part("actionLabel").text, "Save Changes")

            // "Save Changes" sends back what was loaded, an unknown transport too.
            click("registerButton")
            const map = SipController.fakeCallsTo("submitAccount")[0][0]
            compare(map.transport, data.transport)
            compare(map.srtpPolicy, data.srtp)
        }

        function test_loadingNeverClosesAdvanced() {
            screen.showAdvanced = true
            SipController.fakeSetResult("savedAccount", plainAccount)
            screen.loadSavedValues()
            compare(screen.showAdvanced, true)
        }

        function test_leavingEditModeKeepsTheTexts() {
            SipController.fakeSetResult("savedAccount", plainAccount)
            SipController.fakeSet({ editingExistingAccount: true })
            part("serverField").text = "changed.example.org"
            SipController.fakeSetResult("savedAccount", {})
            SipController.fakeSet({ editingExistingAccount: false })
            compare(part("serverField").text, "changed.example.org")
            compare(screen.activeTab, 1)
            compare(part("setupSubtitle").text, "Configure your SIP account")
        }

        function test_tabClickEmptiesTheErrorAndKeepsTheTexts() {
            part("provUsernameField").text = "bob"
            part("serverField").text = "sip.example.org"
            screen.errorMessage = "Provisioning failed"
            click("manualTab")
            compare(screen.activeTab, 1)
            compare(screen.errorMessage, "")
            compare(part("manualCard").visible, true)
            compare(part("provisionCard").visible, false)
            screen.errorMessage = "Registration failed: 403 Forbidden"
            click("provisionTab")
            compare(screen.activeTab, 0)
            compare(screen.errorMessage, "")
            compare(part("provUsernameField").text, "bob")
            compare(part("serverField").text, "sip.example.org")
        }

        function test_inputRefusedWhileRegistering() {
            fillManual("s", "u", "p")
            click("registerButton")
            verify(waiting())
            click("provisionTab")
            compare(screen.activeTab, 1)
            click("transportSegment_TCP")
            compare(screen.currentTransport, "UDP")
            for (const name of ["serverField", "usernameField", "passwordField", "displayNameField",
                                "outboundProxyField", "authUsernameField", "expiryField"])
                compare(part(name).enabled, false, name)
            click("registerButton")
            compare(SipController.fakeCallCount("submitAccount"), 1)
            // The Advanced toggle stays usable.
            click("advancedToggle")
            compare(screen.showAdvanced, true)
            compare(part("advancedLabel").text, "\u25BC  Advanced")
            click("srtpPolicy_optional")
            compare(screen.currentSrtp, "disabled")
            click("advancedToggle")
            compare(part("advancedLabel").text, "\u25B6  Advanced")
        }

        function test_links_data() {
            return [
                { tag: "first setup", editing: false, name: "skipLink", label: "Skip for now" },
                { tag: "edit mode", editing: true, name: "cancelLink", label: "Cancel" }
            ]
        }

        function test_links(data) {
            SipController.fakeSet({ editingExistingAccount: data.editing })
            compare(findChild(screen, data.editing ? "skipLink" : "cancelLink"), null)
            compare(part("skipLabel").text, data.label)
            click(data.name)
            compare(skippedSpy.count, data.editing ? 0 : 1)
            compare(cancelledSpy.count, data.editing ? 1 : 0)
            screen.isRegistering = true
            compare(part(data.name).visible, false)
        }

        function test_actionLabels_data() {
            return [
                { tag: "provision", tab: 0, editing: false, label: "Provision & Register", name: "provisionButton" },
                { tag: "re-provision", tab: 0, editing: true, label: "Re-provision & Register",
                  name: "provisionButton" },
                { tag: "register", tab: 1, editing: false, label: "Register", name: "registerButton" },
                { tag: "save", tab: 1, editing: true, label: "Save Changes", name: "registerButton" }
            ]
        }

        function test_actionLabels(data) {
            SipController.fakeSet({ editingExistingAccount: data.editing })
            screen.activeTab = data.tab
            compare(part(data.name).objectName, data.name)
            compare(part("actionLabel").text, data.label)
        }

        // Error texts come from the network and from the provisioning reply:
        // markup in them is shown as typed, never run as rich text.
        function test_hostileErrorTextIsPlain_data() {
            const hostile = "<img src='http://127.0.0.1:1/x.png'><b>Forbidden</b>&amp;"
            return [
                { tag: "provisioning error", provisioning: true, text: hostile },
                { tag: "reason phrase", provisioning: false, text: "Registration failed: 403 " + hostile }
            ]
        }

        function test_hostileErrorTextIsPlain(data) {
            screen.isRegistering = true
            SipController.fakeSet({ statusText: data.text })
            compare(part("setupStatusText").text, data.text)
            compare(part("setupStatusText").textFormat, Text.PlainText)
            if (data.provisioning)
                ProvisionController.fakeSet({ error: data.text })
            else
                SipController.fakeSet({ registered: false, registrationStatus: 403, statusText: data.text })
            const label = part("setupErrorText")
            compare(label.text, data.text)
            compare(label.textFormat, Text.PlainText)
            // Laid out as is: as wide as the same text in plain form, markup
            // included (rich text would drop the tags).
            const plain = createTemporaryQmlObject("import QtQuick; Text { textFormat: Text.PlainText }", testCase)
            plain.font = label.font
            plain.text = data.text
            fuzzyCompare(label.implicitWidth, plain.implicitWidth, 1)
        }
    }
}
