import QtQuick
import QtQuick.Controls
import QtTest
import OrbiVoiceQml 1.0

// The contacts screen: the search, the empty state, the row buttons, the
// options popup and the "Add Contact" dialog.
Item {
    id: host
    width: 340
    height: 560

    ContactsScreen {
        id: screen
        anchors.fill: parent
    }

    SignalSpy { id: chatSpy; target: screen; signalName: "navigateToChat" }

    TestCase {
        name: "ContactsScreen"
        when: windowShown

        // A store id beyond 32 bits.
        readonly property double bigId: 1099511627781

        readonly property var contacts: [
            { contactId: bigId, name: "Ann Lee", sipUri: "sip:ann@pbx.test", phoneNumber: "+4930111",
              email: "ann@mail.test", isFavorite: true },
            { contactId: 7, name: "Bob", sipUri: "", phoneNumber: "+4930222", email: "", isFavorite: false },
            { contactId: 8, name: "Nobody", sipUri: "", phoneNumber: "", email: "", isFavorite: false }
        ]

        function init() {
            ContactController.fakeReset()
            CallController.fakeReset()
            MessageController.fakeReset()
            chatSpy.clear()
            ContactController.model.fakeRows = contacts
            field().text = ""
            ContactController.model.fakeClearCalls()
            host.forceActiveFocus()
            mouseMove(host, 1, host.height - 1)
        }

        function cleanup() {
            for (const name of ["contactOptionsMenu", "addContactDialog"]) {
                const popup = part(name)
                popup.close()
                tryCompare(popup, "visible", false)
            }
        }

        function part(name, parent) {
            const found = findChild(parent || screen, name)
            verify(found, "no " + name)
            return found
        }

        function field() {
            return part("contactSearchField")
        }

        function click(item) {
            for (let i = item; i; i = i.parent)
                verify(waitForItemPolished(i), "a layout was still to be polished")
            mouseMove(item)
            mouseClick(item)
        }

        function row(index) {
            return part("contactRow_" + index)
        }

        // ---- search

        function test_everyChangeSetsTheFilter() {
            click(field())
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_N)
            keyClick(Qt.Key_Space)
            compare(ContactController.model.fakeCallsTo("setFilter"), [["a"], ["an"], ["an "]])
            verify(part("contactSearchClear").visible)
            click(part("contactSearchClear"))
            compare(field().text, "")
            compare(ContactController.model.fakeCallsTo("setFilter").pop(), [""])
            verify(!part("contactSearchClear").visible)
        }

        function test_searchLabel() {
            const label = part("contactSearchLabel")
            verify(label.visible)
            compare(field().placeholderText, "Search contacts...")
            click(field())
            verify(!label.visible)
            keyClick(Qt.Key_X)
            keyClick(Qt.Key_Backspace)
            // Back only once the empty field has lost the focus.
            verify(!label.visible)
            host.forceActiveFocus()
            verify(label.visible)
        }

        function test_emptyState_data() {
            return [
                { tag: "no contacts", search: "", text: "Tap + to add a contact" },
                { tag: "no match", search: "zz", text: "No contacts match your search" }
            ]
        }

        function test_emptyState(data) {
            const empty = part("contactsEmptyState")
            verify(!empty.visible)
            field().text = data.search
            ContactController.model.fakeRows = []
            verify(empty.visible)
            compare(part("contactsEmptyText").text, data.text)
        }

        // ---- row buttons: the SIP URI, else the phone number

        function test_rowButtons_data() {
            return [
                { tag: "call at the SIP URI", index: 0, button: "contactCallButton", method: "makeCall",
                  target: "sip:ann@pbx.test" },
                { tag: "video at the SIP URI", index: 0, button: "contactVideoButton", method: "makeVideoCall",
                  target: "sip:ann@pbx.test" },
                { tag: "call at the phone number", index: 1, button: "contactCallButton", method: "makeCall",
                  target: "+4930222" },
                { tag: "video at the phone number", index: 1, button: "contactVideoButton", method: "makeVideoCall",
                  target: "+4930222" }
            ]
        }

        function test_rowButtons(data) {
            click(part(data.button, row(data.index)))
            compare(CallController.fakeCalls(), [{ method: data.method, args: [data.target] }])
            compare(chatSpy.count, 0)
        }

        function test_messageOpensTheConversationBeforeTheChat_data() {
            return [
                { tag: "SIP URI", index: 0, target: "sip:ann@pbx.test" },
                { tag: "phone number", index: 1, target: "+4930222" }
            ]
        }

        function test_messageOpensTheConversationBeforeTheChat(data) {
            const order = []
            const opened = (method, args) => order.push(method + ":" + args[0])
            const shown = () => order.push("navigateToChat")
            MessageController.fakeCalled.connect(opened)
            screen.navigateToChat.connect(shown)
            click(part("contactMessageButton", row(data.index)))
            MessageController.fakeCalled.disconnect(opened)
            screen.navigateToChat.disconnect(shown)
            compare(order, ["openConversation:" + data.target, "navigateToChat"])
            compare(CallController.fakeCalls(), [])
        }

        // ---- options popup

        function openPopupFor(index) {
            click(part("contactName", row(index)))
            const popup = part("contactOptionsMenu")
            tryCompare(popup, "opened", true)
            return popup
        }

        function test_popupShowsTheContact_data() {
            return [
                { tag: "favourite", index: 0, name: "Ann Lee", uri: "sip:ann@pbx.test", favorite: "Remove from favorites" },
                { tag: "no SIP URI", index: 1, name: "Bob", uri: "", favorite: "Add to favorites" }
            ]
        }

        function test_popupShowsTheContact(data) {
            const popup = openPopupFor(data.index)
            compare(part("contactOptionsName", popup.contentItem).text, data.name)
            compare(part("contactOptionsUri", popup.contentItem).text, data.uri)
            compare(part("contactOptionsFavorite", popup.contentItem).text, data.favorite)
            compare(CallController.fakeCalls(), [])
        }

        // "Call" dials the contact's SIP URI; a contact without one is called
        // at its phone number, and one without either is not called.
        function test_popupCall_data() {
            return [
                { tag: "SIP URI", index: 0, calls: [["sip:ann@pbx.test"]] },
                { tag: "phone number", index: 1, calls: [["+4930222"]] },
                { tag: "no address", index: 2, calls: [] }
            ]
        }

        function test_popupCall(data) {
            const popup = openPopupFor(data.index)
            click(part("contactOptionsCall", popup.contentItem))
            tryCompare(popup, "visible", false)
            compare(CallController.fakeCallsTo("makeCall"), data.calls)
        }

        function test_popupActsOnTheStoreId_data() {
            return [
                { tag: "favourite, 64-bit id", index: 0, entry: "contactOptionsFavorite", method: "toggleFavorite",
                  id: bigId },
                { tag: "delete, 64-bit id", index: 0, entry: "contactOptionsDelete", method: "deleteContact", id: bigId },
                { tag: "favourite", index: 1, entry: "contactOptionsFavorite", method: "toggleFavorite", id: 7 },
                { tag: "delete without confirmation", index: 1, entry: "contactOptionsDelete", method: "deleteContact",
                  id: 7 }
            ]
        }

        function test_popupActsOnTheStoreId(data) {
            const popup = openPopupFor(data.index)
            click(part(data.entry, popup.contentItem))
            compare(ContactController.fakeCalls(), [{ method: data.method, args: [data.id] }])
            tryCompare(popup, "visible", false)
        }

        // ---- "Add Contact" dialog

        function openDialog() {
            click(part("addContactButton"))
            const dialog = part("addContactDialog")
            tryCompare(dialog, "opened", true)
            return dialog
        }

        function dialogField(dialog, name) {
            return part(name, dialog.contentItem)
        }

        function fill(dialog, texts) {
            const names = ["newContactName", "newContactUri", "newContactPhone", "newContactEmail"]
            for (let i = 0; i < names.length; ++i)
                dialogField(dialog, names[i]).text = texts[i]
        }

        function texts(dialog) {
            return ["newContactName", "newContactUri", "newContactPhone", "newContactEmail"]
                    .map(name => dialogField(dialog, name).text)
        }

        function test_okAdds_data() {
            return [
                { tag: "all four", texts: ["Ann", "sip:ann@pbx.test", "+4930111", "ann@mail.test"] },
                { tag: "required only", texts: ["Ann", "sip:ann@pbx.test", "", ""] },
                { tag: "name of one blank", texts: [" ", "sip:x@pbx.test", "", ""] }
            ]
        }

        function test_okAdds(data) {
            const dialog = openDialog()
            fill(dialog, data.texts)
            click(part("addContactOk", dialog.footer))
            tryCompare(dialog, "visible", false)
            compare(ContactController.fakeCallsTo("addContact"), [data.texts])
            compare(texts(openDialog()), ["", "", "", ""])
        }

        function test_okWithoutARequiredFieldKeepsTheTexts_data() {
            return [
                { tag: "no URI", texts: ["Ann", "", "+4930111", ""] },
                { tag: "no name", texts: ["", "sip:ann@pbx.test", "", "ann@mail.test"] }
            ]
        }

        function test_okWithoutARequiredFieldKeepsTheTexts(data) {
            const dialog = openDialog()
            fill(dialog, data.texts)
            click(part("addContactOk", dialog.footer))
            tryCompare(dialog, "visible", false)
            compare(ContactController.fakeCallCount("addContact"), 0)
            compare(texts(openDialog()), data.texts)
        }

        function test_everyOtherCloseClears_data() {
            return [
                { tag: "cancel", how: "cancel" },
                { tag: "escape", how: "escape" },
                { tag: "press outside", how: "outside" }
            ]
        }

        function test_everyOtherCloseClears(data) {
            const dialog = openDialog()
            fill(dialog, ["Ann", "sip:ann@pbx.test", "+4930111", "ann@mail.test"])
            if (data.how === "cancel")
                click(part("addContactCancel", dialog.footer))
            else if (data.how === "escape")
                keyClick(Qt.Key_Escape)
            else
                mouseClick(host, 2, 2)
            tryCompare(dialog, "visible", false)
            compare(ContactController.fakeCallCount("addContact"), 0)
            compare(texts(openDialog()), ["", "", "", ""])
        }
    }
}
