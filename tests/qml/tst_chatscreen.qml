import QtQuick
import QtQuick.Controls
import QtTest
import OrbiVoiceQml 1.0

// The chat tab over the fake MessageController: the conversation rows, the
// messages newest at the bottom with their marks, opening and leaving a
// conversation, sending, the New Message dialog, and markup from peers
// shown as the characters it is made of.
Item {
    id: host
    width: 340
    height: 640

    ChatScreen {
        id: chat
        anchors.fill: parent
    }

    TextMetrics {
        id: metrics
    }

    TestCase {
        name: "ChatScreen"
        when: windowShown

        readonly property string ann: "sip:ann@pbx.test"
        readonly property var today: Date.now()
        readonly property var yesterday: Date.now() - 24 * 3600 * 1000

        function part(name, parent) {
            const found = findChild(parent || chat, name)
            verify(found, "no " + name)
            return found
        }

        function conversationList() { return part("conversationList") }
        function messageList() { return part("messageList") }

        function row(index) {
            const list = conversationList()
            list.forceLayout()
            const item = list.itemAtIndex(index)
            verify(item, "no row " + index)
            return item
        }

        function bubble(index) {
            const list = messageList()
            list.forceLayout()
            const item = list.itemAtIndex(index)
            verify(item, "no message " + index)
            return item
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

        function message(n, outgoing, status, body, timestamp) {
            return { id: (outgoing ? "out_" : "in_") + n + "_1", remoteUri: ann, body: body || "message " + n,
                     timestamp: timestamp === undefined ? today : timestamp, isOutgoing: outgoing, status: status }
        }

        function openAnn(messages) {
            MessageController.fakeSet({ currentConversation: ann, currentMessages: messages || [] })
            compare(chat.viewIndex, 1)
            MessageController.fakeClearCalls()
        }

        function init() {
            MessageController.fakeReset()
            chat.viewIndex = 0
            chat.activeConversationUri = ""
            host.width = 340
            part("chatInput").text = ""
            part("newChatUri").text = ""
            part("newChatDialog").close()
            MessageController.fakeClearCalls()
        }

        // The controller's order, newest first, one row each.
        function test_conversationRowsInTheControllersOrder() {
            verify(part("noConversations").visible)
            MessageController.fakeSet({ conversations: [
                { uri: "sip:bob@pbx.test", lastMessage: "newest", lastTimestamp: today, unread: 2 },
                { uri: ann, lastMessage: "older", lastTimestamp: yesterday, unread: 0 },
                { uri: "sip:carol@pbx.test" }
            ] })
            compare(conversationList().count, 3)
            verify(!part("noConversations").visible)
            compare(part("conversationTitle", row(0)).text, "sip:bob@pbx.test")
            compare(part("lastMessage", row(0)).text, "newest")
            compare(part("conversationTitle", row(1)).text, ann)
            compare(part("conversationTime", row(1)).text, Qt.formatDateTime(new Date(yesterday), "MM/dd"))
            compare(part("conversationTime", row(0)).text, Qt.formatDateTime(new Date(today), "HH:mm"))
            // Missing fields count as empty or 0.
            compare(part("lastMessage", row(2)).text, "")
            compare(part("conversationTime", row(2)).text, "")
            verify(!part("unreadBadge", row(2)).visible)
            verify(row(0).y < row(1).y && row(1).y < row(2).y)
        }

        function test_unreadBadge_data() {
            return [
                { tag: "none", unread: 0, badge: "", weight: Font.DemiBold },
                { tag: "one", unread: 1, badge: "1", weight: Font.Bold },
                { tag: "99", unread: 99, badge: "99", weight: Font.Bold },
                { tag: "100", unread: 100, badge: "99+", weight: Font.Bold }
            ]
        }

        function test_unreadBadge(data) {
            MessageController.fakeSet({ conversations: [{ uri: ann, lastMessage: "hi", lastTimestamp: today, unread: data.unread }] })
            const badge = part("unreadBadge", row(0))
            compare(badge.visible, data.badge !== "")
            if (data.badge !== "") {
                compare(part("unreadBadgeText", row(0)).text, data.badge)
                verify(badge.width >= 20)
            }
            compare(part("conversationTitle", row(0)).font.weight, data.weight)
        }

        function test_avatarLetter_data() {
            return [
                { tag: "sip", uri: "sip:bob@pbx.test", letter: "B" },
                { tag: "sips", uri: "sips:bob@pbx.test", letter: "B" },
                { tag: "empty user", uri: "sip:@pbx.test", letter: "?" },
                { tag: "scheme in capitals", uri: "SIP:bob@pbx.test", letter: "S" },
                { tag: "no uri", uri: "", letter: "?" }
            ]
        }

        function test_avatarLetter(data) {
            MessageController.fakeSet({ conversations: [{ uri: data.uri, lastMessage: "x", lastTimestamp: today, unread: 0 }] })
            compare(part("avatarLetter", row(0)).text, data.letter)
        }

        // A row click names the conversation, asks the controller to open it
        // and turns to it, also when it is already the current one.
        function test_rowClickOpensTheConversation() {
            MessageController.fakeSet({ currentConversation: ann, conversations: [{ uri: ann, lastMessage: "hi", lastTimestamp: today, unread: 0 }] })
            chat.viewIndex = 0
            MessageController.fakeClearCalls()
            mouseClick(row(0))
            compare(MessageController.fakeCalls(), [{ method: "openConversation", args: [ann] }])
            compare(chat.viewIndex, 1)
            compare(chat.activeConversationUri, ann)
            compare(part("chatTitle").text, ann)
        }

        // The controller's current conversation comes up, from any screen;
        // back clears it; an empty value changes nothing.
        function test_followsTheCurrentConversation() {
            MessageController.currentConversation = "sip:bob@pbx.test"
            compare(chat.viewIndex, 1)
            compare(chat.activeConversationUri, "sip:bob@pbx.test")
            compare(part("chatTitle").text, "sip:bob@pbx.test")

            mouseClick(part("chatBackButton"))
            compare(chat.viewIndex, 0)
            compare(MessageController.currentConversation, "")
            compare(chat.activeConversationUri, "sip:bob@pbx.test")

            // Opened again after back.
            MessageController.currentConversation = "sip:bob@pbx.test"
            compare(chat.viewIndex, 1)
        }

        // Newest at the bottom, marks on outgoing messages only.
        function test_messagesAndMarks() {
            openAnn([
                message(1, true, "sent"), message(2, false, "delivered"), message(3, true, "sending"),
                message(4, true, "failed"), message(5, true, "queued"), message(6, true, undefined)
            ])
            const list = messageList()
            compare(list.count, 6)
            verify(!part("noMessagesYet").visible)
            const expected = [
                { body: "message 6", mark: "" }, { body: "message 5", mark: "" }, { body: "message 4", mark: "\u2717" },
                { body: "message 3", mark: "\u2022" }, { body: "message 2", mark: "" }, { body: "message 1", mark: "\u2713" }
            ]
            for (let i = 0; i < expected.length; ++i) {
                compare(part("messageBody", bubble(i)).text, expected[i].body)
                const mark = part("statusMark", bubble(i))
                compare(mark.visible, expected[i].mark !== "", expected[i].body)
                compare(mark.text, expected[i].mark)
            }
            verify(Qt.colorEqual(part("statusMark", bubble(2)).color, Theme.dangerColor))
            // White at alpha 0.7, kept in eight bits.
            const sentMark = part("statusMark", bubble(5)).color
            verify(sentMark.r === 1 && sentMark.g === 1 && sentMark.b === 1 && Math.abs(sentMark.a - 0.7) < 0.01, String(sentMark))
            // The newest lies lowest, directly above the input bar.
            verify(bubble(0).y > bubble(1).y)
            const lowest = bubble(0).mapToItem(list, 0, bubble(0).height).y
            verify(Math.abs(lowest - list.height) < 1, "the newest ends at " + lowest + " of " + list.height)

            // Outgoing at the right with the time at the right end; incoming at the left.
            const out = part("messageBubble", bubble(5))
            compare(out.x + out.width, bubble(5).width - Theme.spacingMedium)
            const time = part("messageTime", bubble(5))
            verify(time.mapToItem(out, time.width, 0).x > part("statusMark", bubble(5)).mapToItem(out, 0, 0).x)
            const incoming = part("messageBubble", bubble(4))
            compare(incoming.x, Theme.spacingMedium)
            compare(part("messageTime", bubble(4)).mapToItem(incoming, 0, 0).x, Theme.spacingMedium)
            compare(part("messageTime", bubble(4)).text, Qt.formatDateTime(new Date(today), "HH:mm"))
        }

        function test_messageTimeIsTheTimeOfDay() {
            openAnn([message(1, false, "delivered", "old", yesterday), message(2, false, "delivered", "none", 0)])
            compare(part("messageTime", bubble(1)).text, Qt.formatDateTime(new Date(yesterday), "HH:mm"))
            compare(part("messageTime", bubble(0)).text, "")
        }

        function test_emptyConversation() {
            openAnn([])
            verify(part("noMessagesYet").visible)
        }

        // A message sent or received shows the newest at the bottom again.
        function test_newMessageScrollsToTheNewest() {
            const many = []
            for (let i = 1; i <= 40; ++i)
                many.push(message(i, i % 2 === 0, "sent"))
            openAnn(many)
            const list = messageList()
            list.positionViewAtEnd()
            verify(list.itemAtIndex(0) === null || !list.itemAtIndex(0).visible
                   || list.indexAt(20, list.contentY + list.height - 2) !== 0)
            MessageController.fakeSet({ currentMessages: many.concat([message(41, false, "delivered")]) })
            list.forceLayout()
            tryCompare(list, "count", 41)
            compare(list.indexAt(20, list.contentY + list.height - 2), 0)
        }

        function test_bubbleWidth_data() {
            return [
                { tag: "list 200 wide", width: 200, max: 134 },
                { tag: "narrow list", width: 120, max: 100 }
            ]
        }

        function test_bubbleWidth(data) {
            host.width = data.width
            openAnn([message(1, true, "sent", "a long message that has to wrap inside its bubble over several lines"),
                     message(2, false, "delivered", "hi")])
            const longRow = bubble(1)
            compare(longRow.maxBubbleWidth, data.max)
            const longBubble = part("messageBubble", longRow)
            compare(longBubble.width, data.max)
            verify(part("messageBody", longRow).lineCount > 1)
            // A short message makes a narrow bubble, no narrower than its body.
            const shortBubble = part("messageBubble", bubble(0))
            verify(shortBubble.width < data.max)
            verify(shortBubble.width >= part("messageBody", bubble(0)).implicitWidth + 2 * Theme.spacingLarge)
        }

        // Markup in what a peer sends shows as its characters: no image is
        // loaded, no formatting applied.
        function test_hostileTextIsPlain_data() {
            return [
                { tag: "image", body: "<img src=\"http://127.0.0.1:9/x.png\">" },
                { tag: "bold", body: "<b>bold</b> &amp; more" }
            ]
        }

        function test_hostileTextIsPlain(data) {
            MessageController.fakeSet({ conversations: [{ uri: ann, lastMessage: data.body, lastTimestamp: today, unread: 1 }] })
            openAnn([message(1, false, "delivered", data.body)])
            for (const text of [part("lastMessage", row(0)), part("messageBody", bubble(0))]) {
                compare(text.textFormat, Text.PlainText)
                compare(text.text, data.body)
                metrics.font = text.font
                metrics.text = data.body
                compare(Math.round(text.implicitWidth), Math.round(metrics.advanceWidth))
            }
        }

        function sendWith(how) {
            if (how === "send button") {
                mouseClick(part("chatSendButton"))
            } else {
                part("chatInput").forceActiveFocus()
                keyClick(how === "Return" ? Qt.Key_Return : Qt.Key_Enter)
            }
        }

        function test_send_data() {
            const rows = []
            for (const how of ["Return", "Enter", "send button"]) {
                rows.push({ tag: how + " trims", how: how, typed: "  hello  ", sent: [[ann, "hello"]], left: "" })
                rows.push({ tag: how + " refuses blanks", how: how, typed: "   ", sent: [], left: "   " })
                rows.push({ tag: how + " refuses empty", how: how, typed: "", sent: [], left: "" })
            }
            return rows
        }

        function test_send(data) {
            openAnn([])
            const input = part("chatInput")
            input.text = data.typed
            const button = part("chatSendButton")
            compare(button.canSend, data.sent.length > 0)
            if (!button.canSend)
                tryVerify(() => Qt.colorEqual(button.color, Theme.borderColor), 1000, "a blank message: the button is not grey")
            sendWith(data.how)
            compare(MessageController.fakeCallsTo("sendMessage"), data.sent)
            compare(input.text, data.left)
            if (data.how !== "send button")
                verify(input.activeFocus)
        }

        function test_sendButtonKeepsTheFocusInTheField() {
            openAnn([])
            const input = part("chatInput")
            input.forceActiveFocus()
            input.text = "hi"
            mouseClick(part("chatSendButton"))
            compare(MessageController.fakeCallsTo("sendMessage"), [[ann, "hi"]])
            verify(input.activeFocus)
        }

        function test_newMessageDialog_data() {
            return [
                { tag: "accepted", entry: " 1001 ", accept: true, opened: [["1001"]], view: 1, title: "1001", left: "" },
                { tag: "blank accepted", entry: "  ", accept: true, opened: [], view: 0, title: "", left: "  " },
                { tag: "cancelled", entry: "1001", accept: false, opened: [], view: 0, title: "", left: "" }
            ]
        }

        function test_newMessageDialog(data) {
            const dialog = part("newChatDialog")
            mouseClick(part("newChatButton"))
            tryCompare(dialog, "opened", true)
            part("newChatUri").text = data.entry
            clickDialogButton(dialog, data.accept ? Dialog.Ok : Dialog.Cancel)
            compare(MessageController.fakeCallsTo("openConversation"), data.opened)
            compare(chat.viewIndex, data.view)
            compare(chat.activeConversationUri, data.title)
            compare(part("newChatUri").text, data.left)
            compare(dialog.standardButton(Dialog.Ok).objectName, "newChatOkButton")
            compare(dialog.standardButton(Dialog.Cancel).objectName, "newChatCancelButton")
        }
    }
}
