import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// The controls of a call in progress: mute, hold, keypad and transfer in a
// row, the red hang-up button below. It keeps no call state: its user sets
// the three flags and acts on the five signals, and a click changes nothing
// here by itself. Drawn for a dark backdrop (white at low opacity); no
// background and no size of its own.
Item {
    id: callControls

    property bool isMuted: false
    property bool isOnHold: false
    property bool isDtmfVisible: false

    signal muteClicked()
    signal holdClicked()
    signal dtmfClicked()
    signal transferClicked()
    signal hangupClicked()

    // A round button with a short text inside and a caption under it. The
    // circle carries the objectName given to the button, its texts that name
    // followed by "ShortLabel" and "Caption".
    component CallControlButton: Column {
        id: button

        property string label: ""
        property string shortLabel: ""
        property bool active: false
        property color activeColor: Theme.primaryColor
        property string name: ""

        signal clicked()

        spacing: 4

        Rectangle {
            id: circle

            objectName: button.name
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56
            height: 56
            radius: 28
            color: {
                const c = button.activeColor
                if (area.pressed)
                    return Qt.darker(button.active ? c : Qt.rgba(1, 1, 1, 0.15), 1.2)
                if (area.containsMouse)
                    return button.active ? Qt.rgba(c.r, c.g, c.b, 0.4) : Qt.rgba(1, 1, 1, 0.15)
                if (button.active)
                    return Qt.rgba(c.r, c.g, c.b, 0.3)
                return Qt.rgba(1, 1, 1, 0.1)
            }
            border.width: 1
            border.color: button.active ? button.activeColor : Qt.rgba(1, 1, 1, 0.2)
            scale: area.pressed ? 0.9 : 1.0

            Behavior on color {
                ColorAnimation { duration: 100 }
            }
            Behavior on scale {
                NumberAnimation { duration: 80; easing.type: Easing.OutQuad }
            }

            Text {
                objectName: button.name + "ShortLabel"
                anchors.centerIn: parent
                text: button.shortLabel
                font.bold: true
                font.pixelSize: Theme.fontSizeSmall
                color: button.active ? button.activeColor : "#ffffff"
            }

            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: button.clicked()
            }
        }

        Text {
            objectName: button.name + "Caption"
            anchors.horizontalCenter: parent.horizontalCenter
            text: button.label
            font.pixelSize: 10
            color: button.active ? button.activeColor : Qt.rgba(1, 1, 1, 0.7)
        }
    }

    Column {
        anchors.fill: parent
        spacing: Theme.spacingXLarge

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.spacingLarge

            CallControlButton {
                name: "muteButton"
                label: callControls.isMuted ? "Unmute" : "Mute"
                shortLabel: callControls.isMuted ? "ON" : "OFF"
                active: callControls.isMuted
                onClicked: callControls.muteClicked()
            }
            CallControlButton {
                name: "holdButton"
                label: callControls.isOnHold ? "Resume" : "Hold"
                shortLabel: callControls.isOnHold ? "ON" : "OFF"
                active: callControls.isOnHold
                activeColor: Theme.holdYellow
                onClicked: callControls.holdClicked()
            }
            CallControlButton {
                name: "keypadButton"
                label: "Keypad"
                shortLabel: "123"
                active: callControls.isDtmfVisible
                onClicked: callControls.dtmfClicked()
            }
            CallControlButton {
                name: "transferButton"
                label: "Transfer"
                shortLabel: "XFR"
                active: false
                onClicked: callControls.transferClicked()
            }
        }

        Rectangle {
            objectName: "hangupButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 68
            height: 68
            radius: 34
            color: hangupArea.pressed ? Qt.darker(Theme.callRed, 1.3)
                 : hangupArea.containsMouse ? Qt.lighter(Theme.callRed, 1.1)
                 : Theme.callRed
            scale: hangupArea.pressed ? 0.9 : 1.0

            Behavior on color {
                ColorAnimation { duration: 100 }
            }
            Behavior on scale {
                NumberAnimation { duration: 80; easing.type: Easing.OutQuad }
            }

            Text {
                anchors.centerIn: parent
                text: "End"
                color: "#ffffff"
                font.bold: true
                font.pixelSize: Theme.fontSizeMedium
            }

            MouseArea {
                id: hangupArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: callControls.hangupClicked()
            }
        }
    }
}
