import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// The Chat tab: the list of conversations and one conversation's messages,
// carried as SIP MESSAGE requests by MessageController, which keeps them. The
// screen follows the controller's current conversation, so a conversation
// opened elsewhere (the contacts screen) comes up here.
//
// Every text a peer sends is shown as plain text: rich text would let a
// message fetch images from the network.
Item {
    id: chatScreen
    objectName: "chatScreen"

    // 0 the conversation list, 1 a conversation.
    property int viewIndex: 0
    // The open conversation: its title, and where its messages are sent.
    property string activeConversationUri: ""

    // The first letter of the user part, "?" without one.
    function avatarLetter(uri) {
        const user = (uri || "").replace(/^sips?:/, "").split("@")[0]
        return user.length > 0 ? String.fromCodePoint(user.codePointAt(0)).toUpperCase() : "?"
    }

    // "HH:mm" today, "MM/dd" on another day, nothing for no time.
    function rowTime(timestamp) {
        if (!timestamp)
            return ""
        const when = new Date(timestamp)
        const now = new Date()
        if (when.toDateString() === now.toDateString())
            return Qt.formatDateTime(when, "HH:mm")
        return Qt.formatDateTime(when, "MM/dd")
    }

    function messageTime(timestamp) {
        return timestamp ? Qt.formatDateTime(new Date(timestamp), "HH:mm") : ""
    }

    function badgeText(unread) {
        return unread > 99 ? "99+" : String(unread)
    }

    function statusMark(status) {
        switch (status) {
        case "sent": return "\u2713"
        case "sending": return "\u2022"
        case "failed": return "\u2717"
        default: return ""
        }
    }

    function openConversation(uri) {
        activeConversationUri = uri
        MessageController.openConversation(uri)
        viewIndex = 1
    }

    // A blank message is refused without a word and left in the field.
    function sendCurrentMessage() {
        const text = messageInput.text.trim()
        if (text === "")
            return
        MessageController.sendMessage(activeConversationUri, text)
        messageInput.text = ""
    }

    Connections {
        target: MessageController
        function onCurrentConversationChanged() {
            const current = MessageController.currentConversation
            if (current === "")
                return
            chatScreen.activeConversationUri = current
            chatScreen.viewIndex = 1
        }
    }

    StackLayout {
        id: chatStack
        objectName: "chatStack"
        anchors.fill: parent
        clip: true
        currentIndex: chatScreen.viewIndex

        ColumnLayout {
            id: conversationListView
            objectName: "conversationListView"
            spacing: 0

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                color: Theme.surfaceColor

                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.borderColor
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: Theme.spacingLarge
                    anchors.rightMargin: Theme.spacingMedium

                    Text {
                        Layout.fillWidth: true
                        text: "Messages"
                        font.pixelSize: Theme.fontSizeLarge
                        font.weight: Font.DemiBold
                        color: Theme.textPrimary
                    }

                    Rectangle {
                        objectName: "newChatButton"
                        Layout.preferredWidth: 36
                        Layout.preferredHeight: 36
                        radius: 18
                        color: newChatArea.pressed ? Theme.primaryVariant
                             : newChatArea.containsMouse ? Qt.lighter(Theme.primaryColor, 1.1) : Theme.primaryColor

                        Behavior on color {
                            ColorAnimation { duration: 100 }
                        }

                        Text {
                            anchors.centerIn: parent
                            text: "+"
                            font.pixelSize: 20
                            font.weight: Font.Light
                            color: "#ffffff"
                        }

                        MouseArea {
                            id: newChatArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: newChatDialog.open()
                        }
                    }
                }
            }

            ListView {
                id: convListView
                objectName: "conversationList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: 0
                model: MessageController.conversations
                ScrollIndicator.vertical: ScrollIndicator {}

                delegate: Rectangle {
                    id: conversationRow

                    required property var modelData
                    readonly property string uri: modelData.uri || ""
                    readonly property string lastMessage: modelData.lastMessage || ""
                    readonly property int unread: modelData.unread || 0
                    // Worked out when the row is built.
                    readonly property string time: chatScreen.rowTime(modelData.lastTimestamp || 0)

                    objectName: "conversationRow"
                    width: ListView.view.width
                    height: 68
                    color: rowArea.pressed ? Theme.borderColor
                         : rowArea.containsMouse ? Theme.tint(Theme.primaryColor, 0.04) : "transparent"

                    Behavior on color {
                        ColorAnimation { duration: 100 }
                    }

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: Theme.spacingLarge
                        anchors.rightMargin: Theme.spacingLarge
                        spacing: Theme.spacingMedium

                        Rectangle {
                            Layout.preferredWidth: 42
                            Layout.preferredHeight: 42
                            radius: 21
                            color: Theme.primaryColor

                            Text {
                                objectName: "avatarLetter"
                                anchors.centerIn: parent
                                text: chatScreen.avatarLetter(conversationRow.uri)
                                textFormat: Text.PlainText
                                font.pixelSize: Theme.fontSizeLarge
                                font.weight: Font.DemiBold
                                color: "#ffffff"
                            }
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2

                            RowLayout {
                                Layout.fillWidth: true
                                spacing: Theme.spacingSmall

                                Text {
                                    objectName: "conversationTitle"
                                    Layout.fillWidth: true
                                    text: conversationRow.uri
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.pixelSize: Theme.fontSizeMedium
                                    font.weight: conversationRow.unread > 0 ? Font.Bold : Font.DemiBold
                                    color: Theme.textPrimary
                                }

                                Text {
                                    objectName: "conversationTime"
                                    text: conversationRow.time
                                    font.pixelSize: Theme.fontSizeSmall
                                    color: Theme.textSecondary
                                }
                            }

                            RowLayout {
                                Layout.fillWidth: true
                                spacing: Theme.spacingSmall

                                Text {
                                    objectName: "lastMessage"
                                    Layout.fillWidth: true
                                    text: conversationRow.lastMessage
                                    textFormat: Text.PlainText
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                    font.pixelSize: Theme.fontSizeSmall
                                    color: Theme.textSecondary
                                }

                                Rectangle {
                                    objectName: "unreadBadge"
                                    visible: conversationRow.unread > 0
                                    Layout.preferredHeight: 20
                                    Layout.preferredWidth: Math.max(20, badgeLabel.implicitWidth + 10)
                                    radius: 10
                                    color: Theme.primaryColor

                                    Text {
                                        id: badgeLabel
                                        objectName: "unreadBadgeText"
                                        anchors.centerIn: parent
                                        text: chatScreen.badgeText(conversationRow.unread)
                                        font.pixelSize: 10
                                        font.bold: true
                                        color: "#ffffff"
                                    }
                                }
                            }
                        }
                    }

                    Rectangle {
                        anchors.bottom: parent.bottom
                        x: 68
                        width: parent.width - 68
                        height: 1
                        color: Theme.borderColor
                    }

                    MouseArea {
                        id: rowArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: chatScreen.openConversation(conversationRow.uri)
                    }
                }

                Column {
                    objectName: "noConversations"
                    anchors.centerIn: parent
                    visible: convListView.count === 0
                    spacing: Theme.spacingMedium

                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "No messages"
                        font.pixelSize: Theme.fontSizeLarge
                        font.weight: Font.DemiBold
                        color: Theme.textSecondary
                        opacity: 0.6
                    }

                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Tap + to start a new conversation"
                        font.pixelSize: Theme.fontSizeMedium
                        color: Theme.textSecondary
                        opacity: 0.5
                    }
                }
            }
        }

        ColumnLayout {
            id: conversationDetailView
            objectName: "conversationDetailView"
            spacing: 0

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                color: Theme.surfaceColor

                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.borderColor
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: Theme.spacingSmall
                    anchors.rightMargin: Theme.spacingLarge
                    spacing: Theme.spacingSmall

                    Rectangle {
                        objectName: "chatBackButton"
                        Layout.preferredWidth: 36
                        Layout.preferredHeight: 36
                        radius: 18
                        color: backArea.pressed ? Theme.borderColor
                             : backArea.containsMouse ? Theme.tint(Theme.textSecondary, 0.1) : "transparent"

                        Text {
                            anchors.centerIn: parent
                            text: "<"
                            font.pixelSize: 20
                            font.weight: Font.DemiBold
                            color: Theme.primaryColor
                        }

                        MouseArea {
                            id: backArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: {
                                chatScreen.viewIndex = 0
                                MessageController.currentConversation = ""
                            }
                        }
                    }

                    Text {
                        objectName: "chatTitle"
                        Layout.fillWidth: true
                        text: chatScreen.activeConversationUri
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.fontSizeMedium
                        font.weight: Font.DemiBold
                        color: Theme.textPrimary
                    }
                }
            }

            ListView {
                id: messagesListView
                objectName: "messageList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: 4
                // Newest first from the bottom up: the newest sits lowest.
                verticalLayoutDirection: ListView.BottomToTop
                model: (MessageController.currentMessages || []).slice().reverse()
                ScrollIndicator.vertical: ScrollIndicator {}

                // A message sent or received, or another conversation: show
                // the newest.
                onCountChanged: {
                    if (count > 0)
                        positionViewAtBeginning()
                }

                delegate: Item {
                    id: messageRow

                    required property var modelData
                    readonly property bool outgoing: modelData.isOutgoing || false
                    readonly property real maxBubbleWidth: Math.max(100, 0.75 * ListView.view.width - Theme.spacingLarge)
                    readonly property string mark: outgoing ? chatScreen.statusMark(modelData.status || "") : ""

                    objectName: "messageRow"
                    width: ListView.view.width
                    height: bubble.height + 4
                    clip: true

                    Rectangle {
                        id: bubble
                        objectName: "messageBubble"

                        // The body unwrapped, or the time row if that is wider.
                        readonly property real contentWidth: Math.max(bodyText.width,
                                                                      timeText.implicitWidth
                                                                      + (markText.visible ? markText.implicitWidth + 4 : 0))

                        anchors.top: parent.top
                        anchors.right: messageRow.outgoing ? parent.right : undefined
                        anchors.left: messageRow.outgoing ? undefined : parent.left
                        anchors.rightMargin: Theme.spacingMedium
                        anchors.leftMargin: Theme.spacingMedium
                        width: Math.min(messageRow.maxBubbleWidth, contentWidth + 2 * Theme.spacingLarge)
                        height: content.height + 2 * Theme.spacingMedium
                        radius: Theme.radiusMedium
                        color: messageRow.outgoing ? Theme.primaryColor : (Theme.darkMode ? "#2c3e50" : "#e8e8e8")

                        Column {
                            id: content
                            x: Theme.spacingMedium
                            y: Theme.spacingMedium
                            width: bubble.width - 2 * Theme.spacingMedium
                            spacing: 4

                            Text {
                                id: bodyText
                                objectName: "messageBody"
                                width: Math.min(implicitWidth, messageRow.maxBubbleWidth - 2 * Theme.spacingLarge)
                                text: messageRow.modelData.body || ""
                                textFormat: Text.PlainText
                                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                font.pixelSize: Theme.fontSizeMedium
                                color: messageRow.outgoing ? "#ffffff" : Theme.textPrimary
                            }

                            RowLayout {
                                width: content.width
                                spacing: 4
                                // Outgoing: the time at the right end, the mark left of it.
                                layoutDirection: messageRow.outgoing ? Qt.RightToLeft : Qt.LeftToRight

                                Text {
                                    id: timeText
                                    objectName: "messageTime"
                                    text: chatScreen.messageTime(messageRow.modelData.timestamp || 0)
                                    font.pixelSize: 10
                                    color: messageRow.outgoing ? Qt.rgba(1, 1, 1, 0.7) : Theme.textSecondary
                                }

                                Text {
                                    id: markText
                                    objectName: "statusMark"
                                    visible: messageRow.mark !== ""
                                    text: messageRow.mark
                                    font.pixelSize: 11
                                    color: messageRow.modelData.status === "failed" ? Theme.dangerColor
                                                                                    : Qt.rgba(1, 1, 1, 0.7)
                                }

                                Item {
                                    Layout.fillWidth: true
                                }
                            }
                        }
                    }
                }

                Text {
                    objectName: "noMessagesYet"
                    anchors.centerIn: parent
                    visible: messagesListView.count === 0
                    text: "No messages yet"
                    font.pixelSize: Theme.fontSizeMedium
                    color: Theme.textSecondary
                    opacity: 0.6
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 56
                color: Theme.surfaceColor

                Rectangle {
                    anchors.top: parent.top
                    width: parent.width
                    height: 1
                    color: Theme.borderColor
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: Theme.spacingMedium
                    anchors.rightMargin: Theme.spacingMedium
                    anchors.topMargin: Theme.spacingSmall
                    anchors.bottomMargin: Theme.spacingSmall
                    spacing: Theme.spacingSmall

                    Rectangle {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        radius: Theme.radiusMedium
                        color: Theme.inputBackground
                        border.width: messageInput.activeFocus ? 2 : 1
                        border.color: messageInput.activeFocus ? Theme.primaryColor : Theme.borderColor

                        TextField {
                            id: messageInput
                            objectName: "chatInput"
                            anchors.fill: parent
                            anchors.leftMargin: Theme.spacingMedium
                            anchors.rightMargin: Theme.spacingSmall
                            leftPadding: 0
                            rightPadding: 0
                            background: null
                            placeholderText: "Type a message..."
                            placeholderTextColor: Theme.tint(Theme.textSecondary, 0.5)
                            color: Theme.textPrimary
                            font.pixelSize: Theme.fontSizeMedium

                            Keys.onReturnPressed: (event) => {
                                chatScreen.sendCurrentMessage()
                                event.accepted = true
                            }
                            Keys.onEnterPressed: (event) => {
                                chatScreen.sendCurrentMessage()
                                event.accepted = true
                            }
                        }
                    }

                    Rectangle {
                        id: sendButton
                        objectName: "chatSendButton"
                        readonly property bool canSend: messageInput.text.trim() !== ""
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 40
                        radius: 20
                        color: !canSend ? Theme.borderColor
                             : sendArea.pressed ? Theme.primaryVariant
                             : sendArea.containsMouse ? Qt.lighter(Theme.primaryColor, 1.1) : Theme.primaryColor

                        Behavior on color {
                            ColorAnimation { duration: 100 }
                        }

                        Text {
                            anchors.centerIn: parent
                            text: "\u27A4"
                            font.pixelSize: 18
                            color: "#ffffff"
                        }

                        // A mouse area takes no keyboard focus: the field keeps it.
                        MouseArea {
                            id: sendArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: sendButton.canSend ? Qt.PointingHandCursor : Qt.ArrowCursor
                            onClicked: chatScreen.sendCurrentMessage()
                        }
                    }
                }
            }
        }
    }

    Dialog {
        id: newChatDialog
        objectName: "newChatDialog"

        modal: true
        width: chatScreen.width - 40
        x: (chatScreen.width - width) / 2
        y: (chatScreen.height - height) / 2
        standardButtons: Dialog.Ok | Dialog.Cancel
        // The button bar's background follows the dialog's surface.
        palette.window: Theme.surfaceColor

        background: Rectangle {
            color: Theme.surfaceColor
            radius: Theme.radiusMedium
            border.width: 1
            border.color: Theme.borderColor
        }

        header: Label {
            text: "New Message"
            font.pixelSize: Theme.fontSizeLarge
            font.weight: Font.DemiBold
            color: Theme.textPrimary
            padding: Theme.spacingLarge
        }

        contentItem: TextField {
            id: newChatUri
            objectName: "newChatUri"
            implicitHeight: 44
            placeholderText: "SIP URI or extension (e.g. 1001)"
            placeholderTextColor: Theme.tint(Theme.textSecondary, 0.5)
            color: Theme.textPrimary
            font.pixelSize: Theme.fontSizeMedium
            leftPadding: Theme.spacingMedium
            background: Rectangle {
                color: Theme.inputBackground
                radius: Theme.radiusSmall
                border.width: 1
                border.color: newChatUri.activeFocus ? Theme.primaryColor : Theme.borderColor
            }
        }

        // A blank entry only closes the dialog and stays in the field.
        onAccepted: {
            const entry = newChatUri.text.trim()
            if (entry === "")
                return
            chatScreen.openConversation(entry)
            newChatUri.text = ""
        }
        onRejected: newChatUri.text = ""

        Component.onCompleted: {
            standardButton(Dialog.Ok).objectName = "newChatOkButton"
            standardButton(Dialog.Cancel).objectName = "newChatCancelButton"
        }
    }
}
