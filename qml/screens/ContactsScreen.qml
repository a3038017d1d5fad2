import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// The contact list (tab 1): a search box over the contacts, each row with
// message, call and video-call buttons, a "+" button that opens the "Add
// Contact" dialog, and an options popup for the clicked contact (call,
// favourite, delete; no confirmation). It keeps no contact data: it shows the
// contact model and calls the controllers. Contact fields are shown as plain
// text.
Item {
    id: contactsScreen

    objectName: "contactsScreen"

    // A row's message button has opened the conversation; the window shows
    // the chat screen.
    signal navigateToChat()

    // Where a row's buttons call or write to: the SIP URI, else the phone
    // number.
    function callTarget(sipUri, phoneNumber) {
        return sipUri !== "" ? sipUri : phoneNumber
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "contactSearchBox"
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            Layout.margins: Theme.spacingMedium
            color: Theme.inputBackground
            radius: Theme.radiusMedium
            border.width: searchField.activeFocus ? 2 : 1
            border.color: searchField.activeFocus ? Theme.primaryColor : Theme.borderColor

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Theme.spacingMedium
                anchors.rightMargin: Theme.spacingSmall
                spacing: Theme.spacingSmall

                Text {
                    objectName: "contactSearchLabel"
                    visible: searchField.text === "" && !searchField.activeFocus
                    text: "Search"
                    font.pixelSize: Theme.fontSizeSmall
                    color: Theme.textSecondary
                }

                TextField {
                    id: searchField
                    objectName: "contactSearchField"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    placeholderText: "Search contacts..."
                    placeholderTextColor: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g,
                                                  Theme.textSecondary.b, 0.5)
                    color: Theme.textPrimary
                    font.pixelSize: Theme.fontSizeMedium
                    background: null
                    verticalAlignment: TextInput.AlignVCenter
                    onTextChanged: ContactController.model.setFilter(text)
                }

                Rectangle {
                    objectName: "contactSearchClear"
                    Layout.preferredWidth: 28
                    Layout.preferredHeight: 28
                    visible: searchField.text !== ""
                    radius: 14
                    color: clearArea.pressed ? Theme.borderColor
                         : clearArea.containsMouse ? Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g,
                                                             Theme.textSecondary.b, 0.1)
                         : "transparent"

                    Text {
                        anchors.centerIn: parent
                        text: "x"
                        font.bold: true
                        font.pixelSize: Theme.fontSizeMedium
                        color: Theme.textSecondary
                    }

                    MouseArea {
                        id: clearArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: searchField.text = ""
                    }
                }
            }
        }

        ListView {
            id: contactListView
            objectName: "contactListView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 0
            model: ContactController.model

            ScrollIndicator.vertical: ScrollIndicator {}

            delegate: ContactItem {
                id: row

                required property int index
                required property var model

                readonly property string target: contactsScreen.callTarget(sipUri, phoneNumber)

                objectName: "contactRow_" + index
                width: contactListView.width
                name: model.name || ""
                sipUri: model.sipUri || ""
                phoneNumber: model.phoneNumber || ""
                isFavorite: model.isFavorite || false
                // Contacts carry no presence.
                presenceStatus: "unknown"

                onClicked: contactOptionsMenu.openFor(row.model.contactId, row.name, row.sipUri, row.phoneNumber,
                                                      row.isFavorite)
                onCallClicked: CallController.makeCall(row.target)
                onVideoCallClicked: CallController.makeVideoCall(row.target)
                onMessageClicked: {
                    MessageController.openConversation(row.target)
                    contactsScreen.navigateToChat()
                }
            }

            Column {
                objectName: "contactsEmptyState"
                anchors.centerIn: parent
                spacing: Theme.spacingMedium
                visible: contactListView.count === 0

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "No contacts"
                    font.pixelSize: Theme.fontSizeLarge
                    font.weight: Font.DemiBold
                    color: Theme.textSecondary
                    opacity: 0.6
                }

                Text {
                    objectName: "contactsEmptyText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: searchField.text !== "" ? "No contacts match your search" : "Tap + to add a contact"
                    font.pixelSize: Theme.fontSizeMedium
                    color: Theme.textSecondary
                    opacity: 0.5
                }
            }
        }
    }

    Rectangle {
        objectName: "addContactButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Theme.spacingLarge
        width: 52
        height: 52
        radius: 26
        color: fabArea.pressed ? Theme.primaryVariant
             : fabArea.containsMouse ? Qt.lighter(Theme.primaryColor, 1.1)
             : Theme.primaryColor
        scale: fabArea.pressed ? 0.9 : 1.0

        Behavior on color {
            ColorAnimation { duration: 100 }
        }
        Behavior on scale {
            NumberAnimation { duration: 80; easing.type: Easing.OutQuad }
        }

        Text {
            anchors.centerIn: parent
            text: "+"
            color: "#ffffff"
            font.pixelSize: 26
            font.weight: Font.Light
        }

        MouseArea {
            id: fabArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: addContactDialog.open()
        }
    }

    // An entry of the options popup: one label.
    component OptionEntry: ItemDelegate {
        id: entry

        property color textColor: Theme.textPrimary
        property bool strong: false

        Layout.fillWidth: true
        // Some styles fill an entry with the palette's base colour: the
        // popup's surface, so the theme's texts stay readable in dark mode.
        palette.base: Theme.surfaceColor
        contentItem: Text {
            text: entry.text
            color: entry.textColor
            font.pixelSize: Theme.fontSizeMedium
            font.weight: entry.strong ? Font.DemiBold : Font.Normal
            verticalAlignment: Text.AlignVCenter
        }
    }

    Popup {
        id: contactOptionsMenu
        objectName: "contactOptionsMenu"

        property var contactId: -1
        property string contactName: ""
        property string contactUri: ""
        property string contactPhone: ""
        property bool contactFavorite: false

        // The values are copies, kept while the popup is closed.
        function openFor(id, name, uri, phone, fav) {
            contactId = id
            contactName = name
            contactUri = uri
            contactPhone = phone
            contactFavorite = fav
            open()
        }

        anchors.centerIn: parent
        width: 260
        padding: 0
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

        background: Rectangle {
            color: Theme.surfaceColor
            radius: Theme.radiusMedium
            border.width: 1
            border.color: Theme.borderColor
        }

        contentItem: ColumnLayout {
            spacing: 0

            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingMedium
                Layout.leftMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                Layout.bottomMargin: Theme.spacingSmall
                spacing: 2

                Text {
                    objectName: "contactOptionsName"
                    Layout.fillWidth: true
                    text: contactOptionsMenu.contactName
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontSizeLarge
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                    elide: Text.ElideRight
                }

                Text {
                    objectName: "contactOptionsUri"
                    Layout.fillWidth: true
                    text: contactOptionsMenu.contactUri
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontSizeSmall
                    color: Theme.textSecondary
                    elide: Text.ElideRight
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.borderColor
            }

            OptionEntry {
                objectName: "contactOptionsCall"
                text: "Call"
                textColor: Theme.callGreen
                strong: true
                // The contact's SIP URI; a contact without one is called at
                // its phone number, as its row's call button does.
                onClicked: {
                    contactOptionsMenu.close()
                    const target = contactsScreen.callTarget(contactOptionsMenu.contactUri,
                                                             contactOptionsMenu.contactPhone)
                    if (target !== "")
                        CallController.makeCall(target)
                }
            }
            OptionEntry {
                objectName: "contactOptionsFavorite"
                text: contactOptionsMenu.contactFavorite ? "Remove from favorites" : "Add to favorites"
                onClicked: {
                    ContactController.toggleFavorite(contactOptionsMenu.contactId)
                    contactOptionsMenu.close()
                }
            }
            OptionEntry {
                objectName: "contactOptionsDelete"
                text: "Delete"
                textColor: Theme.dangerColor
                onClicked: {
                    ContactController.deleteContact(contactOptionsMenu.contactId)
                    contactOptionsMenu.close()
                }
            }

            Item {
                Layout.preferredHeight: Theme.spacingSmall
            }
        }
    }

    // A text field of the "Add Contact" dialog.
    component ContactField: TextField {
        id: field

        Layout.fillWidth: true
        Layout.preferredHeight: 44
        color: Theme.textPrimary
        placeholderTextColor: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.5)
        font.pixelSize: Theme.fontSizeMedium
        leftPadding: Theme.spacingMedium
        background: Rectangle {
            color: Theme.inputBackground
            radius: Theme.radiusSmall
            border.width: 1
            border.color: field.activeFocus ? Theme.primaryColor : Theme.borderColor
        }
    }

    Dialog {
        id: addContactDialog
        objectName: "addContactDialog"

        function clearFields() {
            newContactName.text = ""
            newContactUri.text = ""
            newContactPhone.text = ""
            newContactEmail.text = ""
        }

        anchors.centerIn: parent
        width: contactsScreen.width - 40
        modal: true
        focus: true
        standardButtons: Dialog.Ok | Dialog.Cancel
        // The button bar's background follows the dialog's surface.
        palette.window: Theme.surfaceColor

        background: Rectangle {
            color: Theme.surfaceColor
            radius: Theme.radiusMedium
            border.width: 1
            border.color: Theme.borderColor
        }

        header: Text {
            text: "Add Contact"
            font.pixelSize: Theme.fontSizeLarge
            font.weight: Font.DemiBold
            color: Theme.textPrimary
            padding: Theme.spacingLarge
        }

        // Without a name and a URI nothing is added and the texts stay for
        // the next opening.
        onAccepted: {
            if (newContactName.text.length === 0 || newContactUri.text.length === 0)
                return
            ContactController.addContact(newContactName.text, newContactUri.text, newContactPhone.text,
                                         newContactEmail.text)
            clearFields()
        }
        // Cancel, Escape and a press outside.
        onRejected: clearFields()

        Component.onCompleted: {
            standardButton(Dialog.Ok).objectName = "addContactOk"
            standardButton(Dialog.Cancel).objectName = "addContactCancel"
        }

        contentItem: ColumnLayout {
            spacing: Theme.spacingMedium

            ContactField {
                id: newContactName
                objectName: "newContactName"
                placeholderText: "Name"
            }
            ContactField {
                id: newContactUri
                objectName: "newContactUri"
                placeholderText: "SIP URI (e.g. sip:bob@example.com)"
            }
            ContactField {
                id: newContactPhone
                objectName: "newContactPhone"
                placeholderText: "Phone number (optional)"
                inputMethodHints: Qt.ImhDialableCharactersOnly
            }
            ContactField {
                id: newContactEmail
                objectName: "newContactEmail"
                placeholderText: "Email (optional)"
            }
        }
    }
}
