import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0
import "icons.js" as Icons

// One contact as a list row: avatar with initials and presence dot, name and
// address, favourite star, and the message, call and video-call buttons. It
// keeps no data and calls no controller: its user fills the properties and
// acts on the signals. The texts come from the store: shown as plain text.
Rectangle {
    id: contactItem

    property string name: ""
    property string sipUri: ""
    property string phoneNumber: ""
    property bool isFavorite: false
    property string presenceStatus: "unknown"

    signal clicked()
    signal callClicked()
    signal videoCallClicked()
    signal messageClicked()

    // "?" for no name; else the first letters of the first and last blank-
    // separated parts (an empty part gives none), or of the one word.
    function initialsOf(text) {
        if (text.length === 0)
            return "?"
        const parts = text.split(" ")
        if (parts.length >= 2)
            return (parts[0].charAt(0) + parts[parts.length - 1].charAt(0)).toUpperCase()
        return text.charAt(0).toUpperCase()
    }

    // The hue in [0, 1) from a hash of the name. Only the shifted term is cut
    // to 32 bits; the hash itself is kept exactly in double arithmetic, so
    // its hue differs from a hash wrapped at every step.
    function hueOf(text) {
        let hash = 0
        for (let i = 0; i < text.length; ++i)
            hash = text.charCodeAt(i) + ((hash << 5) - hash)
        return Math.abs(hash % 360) / 360
    }

    function presenceColor(status) {
        switch (status) {
        case "online": return Theme.accentColor
        case "away": return Theme.warningColor
        case "busy": return Theme.dangerColor
        case "dnd": return Theme.callRed
        default: return Theme.textSecondary
        }
    }

    height: 60
    color: rowArea.pressed ? Theme.borderColor
         : rowArea.containsMouse ? Qt.rgba(Theme.primaryColor.r, Theme.primaryColor.g, Theme.primaryColor.b, 0.04)
         : Theme.surfaceColor

    Behavior on color {
        ColorAnimation { duration: 100 }
    }

    // A round action button with an icon; colours for its three looks.
    component ActionButton: Rectangle {
        id: action

        property color pressedColor
        property color hoverColor
        property string iconPath
        property color iconColor

        signal clicked()

        width: 30
        height: 30
        radius: 15
        color: actionArea.pressed ? pressedColor : actionArea.containsMouse ? hoverColor : "transparent"

        Image {
            objectName: "icon"
            anchors.centerIn: parent
            width: 18
            height: 18
            sourceSize.width: 18
            sourceSize.height: 18
            source: Icons.svgUri(action.iconPath, action.iconColor)
        }

        MouseArea {
            id: actionArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: action.clicked()
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingLarge
        anchors.rightMargin: Theme.spacingLarge
        spacing: Theme.spacingMedium

        Rectangle {
            objectName: "contactAvatar"
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            Layout.alignment: Qt.AlignVCenter
            radius: 20
            color: Qt.hsla(contactItem.hueOf(contactItem.name), 0.45, Theme.darkMode ? 0.35 : 0.62, 1)

            Text {
                objectName: "contactInitials"
                anchors.centerIn: parent
                text: contactItem.initialsOf(contactItem.name)
                textFormat: Text.PlainText
                color: "#ffffff"
                font.bold: true
                font.pixelSize: Theme.fontSizeMedium
            }

            Rectangle {
                objectName: "presenceDot"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.rightMargin: -2
                anchors.bottomMargin: -2
                width: 12
                height: 12
                radius: 6
                border.width: 2
                border.color: Theme.surfaceColor
                visible: contactItem.presenceStatus !== "unknown" && contactItem.presenceStatus !== "offline"
                color: contactItem.presenceColor(contactItem.presenceStatus)
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            Text {
                objectName: "contactName"
                Layout.fillWidth: true
                text: contactItem.name
                textFormat: Text.PlainText
                font.pixelSize: Theme.fontSizeMedium
                font.weight: Font.DemiBold
                color: Theme.textPrimary
                elide: Text.ElideRight
            }

            Text {
                objectName: "contactAddress"
                Layout.fillWidth: true
                text: contactItem.sipUri !== "" ? contactItem.sipUri : contactItem.phoneNumber
                textFormat: Text.PlainText
                font.pixelSize: Theme.fontSizeSmall
                color: Theme.textSecondary
                elide: Text.ElideRight
            }
        }

        Text {
            objectName: "favoriteStar"
            Layout.alignment: Qt.AlignVCenter
            visible: contactItem.isFavorite
            text: "\u2605"
            font.pixelSize: 14
            color: Theme.warningColor
        }

        Row {
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            ActionButton {
                objectName: "contactMessageButton"
                pressedColor: Qt.darker(Theme.primaryColor, 1.2)
                hoverColor: Qt.rgba(Theme.primaryColor.r, Theme.primaryColor.g, Theme.primaryColor.b, 0.15)
                iconPath: Icons.speechBubble
                iconColor: Theme.primaryColor
                onClicked: contactItem.messageClicked()
            }
            ActionButton {
                objectName: "contactCallButton"
                pressedColor: Qt.darker(Theme.callGreen, 1.2)
                hoverColor: Qt.rgba(0, 0.7, 0, 0.15)
                iconPath: Icons.handset
                iconColor: Theme.callGreen
                onClicked: contactItem.callClicked()
            }
            ActionButton {
                objectName: "contactVideoButton"
                pressedColor: Qt.darker(Theme.primaryColor, 1.2)
                hoverColor: Qt.rgba(0, 0.4, 0.8, 0.15)
                iconPath: Icons.videoCamera
                iconColor: "#2980B9"
                onClicked: contactItem.videoCallClicked()
            }
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.leftMargin: 68
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.borderColor
        opacity: 0.5
    }

    // The row outside the strip of the action buttons.
    MouseArea {
        id: rowArea
        objectName: "contactRowArea"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: Math.max(0, parent.width - 110)
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: contactItem.clicked()
    }
}
