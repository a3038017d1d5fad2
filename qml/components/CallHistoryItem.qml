import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// One past call as a list row: direction badge, name, relative start time
// and duration, and a button to call back; a right click or a long press
// opens a menu to call back, copy the number or delete the entry. It keeps
// no data and calls no controller: its user fills the properties and acts on
// the signals. Names and URIs come from the network: shown as plain text.
Rectangle {
    id: historyItem

    property string remoteUri: ""
    property string remoteDisplayName: ""
    property string direction: "outgoing"
    // Seconds since 1970-01-01 00:00 UTC; 0 for no time.
    property int startTime: 0
    property int duration: 0
    property bool missed: false

    signal callBack()
    signal copyNumber()
    signal deleteEntry()

    readonly property string nameText: remoteDisplayName !== "" ? remoteDisplayName
                                     : remoteUri !== "" ? remoteUri : "Unknown"
    // Worked out when startTime changes, not as time passes.
    readonly property string timeText: formatTime(startTime)

    // Relative to now in whole 24-hour periods, not calendar days: today's
    // time of day, "Yesterday", the weekday within a week (and for a start in
    // the future), else month and day.
    function formatTime(seconds) {
        if (seconds === 0)
            return ""
        const start = new Date(seconds * 1000)
        const days = Math.floor((Date.now() - start.getTime()) / 86400000)
        const locale = Qt.locale()
        if (days === 0)
            return start.toLocaleString(locale, "HH:mm")
        if (days === 1)
            return "Yesterday " + start.toLocaleString(locale, "HH:mm")
        if (days < 7)
            return start.toLocaleString(locale, "ddd HH:mm")
        return start.toLocaleString(locale, "MMM d")
    }

    function formatDuration(seconds) {
        if (seconds < 60)
            return seconds + "s"
        let minutes = Math.floor(seconds / 60)
        if (minutes < 60)
            return minutes + "m " + (seconds % 60) + "s"
        const hours = Math.floor(minutes / 60)
        minutes = minutes % 60
        return hours + "h " + minutes + "m"
    }

    height: 60
    color: rowArea.pressed ? Theme.borderColor
         : rowArea.containsMouse ? Qt.rgba(Theme.primaryColor.r, Theme.primaryColor.g, Theme.primaryColor.b, 0.04)
         : Theme.surfaceColor

    Behavior on color {
        ColorAnimation { duration: 100 }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingLarge
        anchors.rightMargin: Theme.spacingLarge
        spacing: Theme.spacingMedium

        Rectangle {
            id: badge

            readonly property color tone: historyItem.missed ? Theme.dangerColor
                                        : historyItem.direction === "incoming" ? Theme.accentColor
                                        : Theme.primaryColor

            objectName: "historyBadge"
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            Layout.alignment: Qt.AlignVCenter
            radius: 18
            color: Qt.rgba(tone.r, tone.g, tone.b, 0.1)

            Text {
                objectName: "historyBadgeText"
                anchors.centerIn: parent
                text: historyItem.missed ? "x" : historyItem.direction === "incoming" ? "IN" : "OUT"
                font.bold: true
                font.pixelSize: historyItem.missed ? Theme.fontSizeSmall : 9
                color: badge.tone
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            Text {
                objectName: "historyName"
                Layout.fillWidth: true
                text: historyItem.nameText
                textFormat: Text.PlainText
                font.pixelSize: Theme.fontSizeMedium
                font.weight: Font.DemiBold
                color: historyItem.missed ? Theme.dangerColor : Theme.textPrimary
                elide: Text.ElideRight
            }

            Row {
                spacing: Theme.spacingSmall

                Text {
                    objectName: "historyTime"
                    text: historyItem.timeText
                    font.pixelSize: Theme.fontSizeSmall
                    color: Theme.textSecondary
                }

                Text {
                    objectName: "historyDuration"
                    visible: historyItem.duration > 0 && !historyItem.missed
                    text: " - " + historyItem.formatDuration(historyItem.duration)
                    font.pixelSize: Theme.fontSizeSmall
                    color: Theme.textSecondary
                }
            }
        }

        Rectangle {
            objectName: "historyCallButton"
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            Layout.alignment: Qt.AlignVCenter
            radius: 18
            border.width: 1
            border.color: Theme.callGreen
            color: callArea.pressed ? Qt.rgba(Theme.callGreen.r, Theme.callGreen.g, Theme.callGreen.b, 0.3)
                 : callArea.containsMouse ? Qt.rgba(Theme.callGreen.r, Theme.callGreen.g, Theme.callGreen.b, 0.1)
                 : "transparent"

            Text {
                anchors.centerIn: parent
                text: "Call"
                font.pixelSize: 9
                font.bold: true
                color: Theme.callGreen
            }

            MouseArea {
                id: callArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: historyItem.callBack()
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

    // The row but its rightmost 48 pixels (the call-back button). A long
    // press opens the menu, and its release is then no click.
    MouseArea {
        id: rowArea
        objectName: "historyRowArea"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: Math.max(0, parent.width - 48)
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton)
                contextMenu.popup(rowArea, mouse.x, mouse.y)
            else
                historyItem.callBack()
        }
        onPressAndHold: (mouse) => contextMenu.popup(rowArea, mouse.x, mouse.y)
    }

    // A menu entry whose text is drawn as plain text in its own colour.
    component MenuEntry: MenuItem {
        id: entry

        property color textColor: Theme.textPrimary

        contentItem: Text {
            text: entry.text
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontSizeMedium
            color: entry.textColor
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }

    Menu {
        id: contextMenu
        objectName: "historyMenu"

        background: Rectangle {
            implicitWidth: 200
            color: Theme.surfaceColor
            radius: Theme.radiusSmall
            border.width: 1
            border.color: Theme.borderColor
        }

        MenuEntry {
            objectName: "historyMenuCall"
            text: "Call " + (historyItem.remoteDisplayName !== "" ? historyItem.remoteDisplayName
                                                                   : historyItem.remoteUri)
            onTriggered: historyItem.callBack()
        }
        MenuEntry {
            objectName: "historyMenuCopy"
            text: "Copy number"
            onTriggered: historyItem.copyNumber()
        }
        MenuSeparator {
            contentItem: Rectangle {
                implicitHeight: 1
                color: Theme.borderColor
            }
        }
        MenuEntry {
            objectName: "historyMenuDelete"
            text: "Delete"
            textColor: Theme.dangerColor
            onTriggered: historyItem.deleteEntry()
        }
    }
}
