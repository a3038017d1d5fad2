import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// The window's bottom tab bar: five icon tabs with a marker under the selected
// one, count badges on Recents and Chat, and a Chat tab that can be switched
// off. It keeps the selected index and reports clicks; it reads no controller.
Rectangle {
    id: navBar

    property int currentIndex: 0
    property int missedCallCount: 0
    property int unreadMessageCount: 0
    property bool chatEnabled: true

    signal tabSelected(int index)

    // The labels name the tabs and are never shown; "Chat" marks the tab that
    // chatEnabled hides. Icons: view box 0 0 24 24, one path each.
    readonly property var tabs: [
        { label: "Dialpad", path: "M4 5A2 2 0 1 0 8 5A2 2 0 1 0 4 5ZM10 5A2 2 0 1 0 14 5A2 2 0 1 0 10 5Z"
                                 + "M16 5A2 2 0 1 0 20 5A2 2 0 1 0 16 5ZM4 11A2 2 0 1 0 8 11A2 2 0 1 0 4 11Z"
                                 + "M10 11A2 2 0 1 0 14 11A2 2 0 1 0 10 11ZM16 11A2 2 0 1 0 20 11A2 2 0 1 0 16 11Z"
                                 + "M4 17A2 2 0 1 0 8 17A2 2 0 1 0 4 17ZM10 19A2 2 0 1 0 14 19A2 2 0 1 0 10 19Z"
                                 + "M16 17A2 2 0 1 0 20 17A2 2 0 1 0 16 17Z" },
        { label: "Contacts", path: "M12 12.5a4.25 4.25 0 1 0 0-8.5 4.25 4.25 0 0 0 0 8.5z"
                                  + "M3.5 20.5c0-3.6 3.8-6.2 8.5-6.2s8.5 2.6 8.5 6.2V22h-17z" },
        { label: "Recents", path: "M4 12A9 9 0 1 1 6.64 18.36L8.05 16.95A7 7 0 1 0 6 12Z"
                                 + "M1.5 11.5H8.5L5 16ZM12 7h2v5.2l3.6 2.1-1 1.7L12 13.35Z" },
        { label: "Chat", path: "M5 3h14a3 3 0 0 1 3 3v9a3 3 0 0 1-3 3H9.5L4 22v-4.15A3 3 0 0 1 2 15V6a3 3 0 0 1 3-3z" },
        { label: "Settings", path: "M10.16 4.63L10.55 1.7L13.45 1.7L13.84 4.63L15.91 5.49L18.26 3.69L20.31 5.74"
                                  + "L18.51 8.09L19.37 10.16L22.3 10.55L22.3 13.45L19.37 13.84L18.51 15.91L20.31 18.26"
                                  + "L18.26 20.31L15.91 18.51L13.84 19.37L13.45 22.3L10.55 22.3L10.16 19.37L8.09 18.51"
                                  + "L5.74 20.31L3.69 18.26L5.49 15.91L4.63 13.84L1.7 13.45L1.7 10.55L4.63 10.16"
                                  + "L5.49 8.09L3.69 5.74L5.74 3.69L8.09 5.49Z"
                                  + "M15.2 12A3.2 3.2 0 0 0 8.8 12A3.2 3.2 0 0 0 15.2 12Z" }
    ]
    readonly property int visibleTabCount: chatEnabled ? tabs.length : tabs.length - 1

    function iconSource(path, fill) {
        var svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
                + "<path fill=\"" + fill + "\" d=\"" + path + "\"/></svg>"
        return "data:image/svg+xml," + encodeURIComponent(svg)
    }

    function badgeText(count) {
        return count > 99 ? "99+" : String(count)
    }

    color: Theme.navBarColor

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        color: Theme.borderColor
    }

    Row {
        anchors.fill: parent
        anchors.topMargin: 1

        Repeater {
            model: navBar.tabs

            delegate: Item {
                id: tab

                required property int index
                required property var modelData
                readonly property bool selected: navBar.currentIndex === index
                readonly property int badgeCount: index === 2 ? navBar.missedCallCount
                                                 : index === 3 ? navBar.unreadMessageCount : 0

                objectName: "navTab" + index
                visible: modelData.label !== "Chat" || navBar.chatEnabled
                width: visible ? navBar.width / navBar.visibleTabCount : 0
                height: parent.height

                Rectangle {
                    objectName: "marker"
                    anchors.top: parent.top
                    anchors.horizontalCenter: parent.horizontalCenter
                    height: 3
                    radius: 1.5
                    color: Theme.primaryColor
                    width: tab.selected ? tab.width * 0.6 : 0

                    Behavior on width {
                        NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
                    }
                }

                Column {
                    anchors.centerIn: parent
                    spacing: 2

                    // Two high, so the pill hangs over the icon's top; drawn
                    // above the icon, which would otherwise hide its count.
                    Item {
                        objectName: "badge"
                        width: icon.width
                        height: 2
                        z: 1
                        visible: tab.badgeCount > 0

                        Rectangle {
                            anchors.top: parent.top
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: badgeLabel.implicitWidth + 10
                            height: 16
                            radius: 8
                            color: Theme.dangerColor

                            Text {
                                id: badgeLabel
                                objectName: "badgeLabel"
                                anchors.centerIn: parent
                                text: navBar.badgeText(tab.badgeCount)
                                font.pixelSize: 9
                                font.bold: true
                                color: "#ffffff"
                            }
                        }
                    }

                    Image {
                        id: icon
                        objectName: "icon"
                        width: 24
                        height: 24
                        sourceSize.width: 24
                        sourceSize.height: 24
                        source: navBar.iconSource(tab.modelData.path,
                                                  tab.selected ? Theme.primaryColor : Theme.textSecondary)
                    }
                }

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 4
                    radius: Theme.radiusSmall
                    color: area.pressed ? Theme.borderColor
                         : area.containsMouse ? Qt.rgba(Theme.primaryColor.r, Theme.primaryColor.g,
                                                        Theme.primaryColor.b, 0.06)
                         : "transparent"

                    Behavior on color {
                        ColorAnimation { duration: 100 }
                    }
                }

                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        navBar.currentIndex = tab.index
                        navBar.tabSelected(tab.index)
                    }
                }
            }
        }
    }
}
