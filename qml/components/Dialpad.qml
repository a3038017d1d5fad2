import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// The twelve-key telephone keypad. A click reports the key at its release; a
// long press reports "+" on "0" and nothing on the other keys, and no click
// follows it. It keeps no number and calls no controller; its user gives it
// its size and decides what a key does.
Item {
    id: dialpad

    signal digitPressed(string digit)

    readonly property var buttons: [
        { digit: "1", letters: "" }, { digit: "2", letters: "ABC" }, { digit: "3", letters: "DEF" },
        { digit: "4", letters: "GHI" }, { digit: "5", letters: "JKL" }, { digit: "6", letters: "MNO" },
        { digit: "7", letters: "PQRS" }, { digit: "8", letters: "TUV" }, { digit: "9", letters: "WXYZ" },
        { digit: "*", letters: "" }, { digit: "0", letters: "+" }, { digit: "#", letters: "" }
    ]

    GridLayout {
        anchors.fill: parent
        columns: 3
        rowSpacing: Theme.spacingSmall
        columnSpacing: Theme.spacingSmall

        Repeater {
            model: dialpad.buttons

            delegate: Item {
                id: cell

                required property var modelData

                // Cells without a size of their own share the grid equally.
                Layout.fillWidth: true
                Layout.fillHeight: true

                Rectangle {
                    id: key

                    readonly property real diameter: Math.min(cell.width, cell.height, 70)

                    objectName: "key" + cell.modelData.digit
                    anchors.centerIn: parent
                    width: diameter
                    height: diameter
                    radius: diameter / 2
                    color: area.pressed ? Theme.primaryColor
                         : area.containsMouse ? Qt.rgba(Theme.primaryColor.r, Theme.primaryColor.g,
                                                        Theme.primaryColor.b, 0.08)
                         : Theme.surfaceColor
                    border.width: 1
                    border.color: area.pressed ? Theme.primaryColor : Theme.borderColor
                    scale: area.pressed ? 0.92 : 1.0

                    Behavior on color {
                        ColorAnimation { duration: 80 }
                    }
                    Behavior on scale {
                        NumberAnimation { duration: 80; easing.type: Easing.OutQuad }
                    }

                    Column {
                        anchors.centerIn: parent
                        spacing: -1

                        Text {
                            objectName: "digit"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: cell.modelData.digit
                            font.pixelSize: cell.modelData.digit === "*" || cell.modelData.digit === "#"
                                            ? Theme.fontSizeHuge : Theme.fontSizeXLarge
                            color: area.pressed ? "#ffffff" : Theme.textPrimary

                            Behavior on color {
                                ColorAnimation { duration: 80 }
                            }
                        }

                        Text {
                            objectName: "letters"
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: cell.modelData.letters !== ""
                            text: cell.modelData.letters
                            font.pixelSize: 9
                            font.weight: Font.DemiBold
                            font.letterSpacing: 2
                            opacity: 0.7
                            color: area.pressed ? "#ffffff" : Theme.textSecondary

                            Behavior on color {
                                ColorAnimation { duration: 80 }
                            }
                        }
                    }

                    MouseArea {
                        id: area

                        // Set when the press has been held: its release is no click.
                        property bool held: false

                        objectName: "keyArea"
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onPressed: held = false
                        onPressAndHold: {
                            held = true
                            if (cell.modelData.digit === "0")
                                dialpad.digitPressed("+")
                        }
                        onClicked: {
                            if (!held)
                                dialpad.digitPressed(cell.modelData.digit)
                        }
                    }
                }
            }
        }
    }
}
