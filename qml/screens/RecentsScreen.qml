import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQml.Models
import OrbiVoiceQml 1.0

// The call history (tab 2): filter pills over the list of past calls, newest
// first as the model gives them. A click on a row calls the other party back
// (audio). Rows that the filter leaves out stay in the list with no height,
// so the model's order is kept. Names and URIs come from the network: shown
// as plain text.
Item {
    id: recentsScreen

    objectName: "recentsScreen"

    // 0 all, 1 missed, 2 incoming, 3 outgoing.
    property int currentFilter: 0

    readonly property var filters: [
        { label: "All", value: 0, name: "all" },
        { label: "Missed", value: 1, name: "missed" },
        { label: "Incoming", value: 2, name: "incoming" },
        { label: "Outgoing", value: 3, name: "outgoing" }
    ]

    function matchesFilter(missed, direction) {
        switch (currentFilter) {
        case 1: return missed
        case 2: return direction === "incoming"
        case 3: return direction === "outgoing"
        default: return true
        }
    }

    // The address to call back. An incoming call's remote party is the From
    // header as the SIP stack prints it ("Bob" <sip:bob@host>;tag=x): dial
    // the URI inside the angle brackets, or a bare URI without the header's
    // parameters. A quoted display name is skipped first, since it may hold
    // angle brackets itself. An outgoing call's target was placed as it
    // stands.
    function callBackTarget(remoteUri, direction) {
        if (direction !== "incoming")
            return remoteUri
        let text = remoteUri.trim()
        if (text.startsWith("\"")) {
            let end = 1
            while (end < text.length && text[end] !== "\"")
                end += text[end] === "\\" ? 2 : 1
            text = text.substring(end + 1).trim()
        }
        const open = text.indexOf("<")
        const close = text.indexOf(">", open + 1)
        if (open >= 0 && close > open)
            return text.substring(open + 1, close).trim()
        const semicolon = text.indexOf(";")
        if (semicolon > 0)
            text = text.substring(0, semicolon)
        return text.trim()
    }

    function durationText(seconds) {
        const minutes = Math.floor(seconds / 60)
        return minutes > 0 ? minutes + "m " + (seconds % 60) + "s" : seconds + "s"
    }

    // Rows of the model that the current filter shows; counted over every
    // row, not only the list's created delegates.
    property int matchingCount: 0

    function recount() {
        let count = 0
        for (let i = 0; i < rowFlags.count; ++i) {
            const row = rowFlags.objectAt(i)
            if (row && matchesFilter(row.missed, row.direction))
                ++count
        }
        matchingCount = count
    }

    onCurrentFilterChanged: recount()
    onVisibleChanged: {
        if (visible)
            CallHistoryModel.refresh()
    }
    Component.onCompleted: CallHistoryModel.refresh()

    Connections {
        target: CallController
        function onCallEnded() {
            CallHistoryModel.refresh()
        }
    }

    Instantiator {
        id: rowFlags
        model: CallHistoryModel
        delegate: QtObject {
            required property bool missed
            required property string direction
        }
        // Row by row: counting every row at each announcement made a reload
        // of n rows cost n * n checks. A removed row can still be read here.
        onObjectAdded: (index, object) => {
            if (object && recentsScreen.matchesFilter(object.missed, object.direction))
                ++recentsScreen.matchingCount
        }
        onObjectRemoved: (index, object) => {
            if (object && recentsScreen.matchesFilter(object.missed, object.direction))
                --recentsScreen.matchingCount
        }
        // Once the rows of a reload are settled, the count starts afresh.
        onCountChanged: recentsScreen.recount()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            color: Theme.surfaceColor

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Theme.spacingSmall
                anchors.rightMargin: Theme.spacingSmall
                anchors.topMargin: 6
                anchors.bottomMargin: 6
                spacing: 4

                Repeater {
                    model: recentsScreen.filters

                    delegate: Rectangle {
                        id: pill

                        required property var modelData
                        readonly property bool selected: recentsScreen.currentFilter === modelData.value

                        objectName: "recentsFilter_" + modelData.name
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        // Equal shares whatever the labels' widths.
                        Layout.preferredWidth: 1
                        radius: Theme.radiusSmall
                        color: selected ? Theme.primaryColor
                             : filterArea.containsMouse ? Qt.rgba(Theme.primaryColor.r, Theme.primaryColor.g,
                                                                  Theme.primaryColor.b, 0.08)
                             : "transparent"

                        Behavior on color {
                            ColorAnimation { duration: 150 }
                        }

                        Text {
                            objectName: "label"
                            anchors.centerIn: parent
                            text: pill.modelData.label
                            font.pixelSize: Theme.fontSizeSmall
                            font.weight: pill.selected ? Font.DemiBold : Font.Normal
                            color: pill.selected ? "#ffffff" : Theme.textSecondary
                        }

                        MouseArea {
                            id: filterArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: recentsScreen.currentFilter = pill.modelData.value
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.borderColor
        }

        ListView {
            id: callListView
            objectName: "callListView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: CallHistoryModel

            ScrollIndicator.vertical: ScrollIndicator {}

            delegate: Item {
                id: delegateRoot

                required property int index
                required property string remoteUri
                required property string remoteDisplayName
                required property string direction
                required property var startTime
                required property int duration
                required property bool missed

                readonly property bool shouldShow: recentsScreen.matchesFilter(missed, direction)
                readonly property color tone: missed ? Theme.dangerColor
                                            : direction === "incoming" ? Theme.accentColor
                                            : Theme.primaryColor

                objectName: "recentsRow_" + index
                width: callListView.width
                height: shouldShow ? callItemRect.height : 0
                visible: shouldShow

                Rectangle {
                    id: callItemRect
                    width: parent.width
                    height: callItemLayout.implicitHeight + 2 * Theme.spacingMedium
                    color: callItemArea.pressed ? Theme.borderColor
                         : callItemArea.containsMouse ? Qt.rgba(Theme.primaryColor.r, Theme.primaryColor.g,
                                                                Theme.primaryColor.b, 0.04)
                         : "transparent"

                    Behavior on color {
                        ColorAnimation { duration: 80 }
                    }

                    RowLayout {
                        id: callItemLayout
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.leftMargin: Theme.spacingLarge
                        anchors.rightMargin: Theme.spacingLarge
                        spacing: Theme.spacingMedium

                        Rectangle {
                            Layout.preferredWidth: 36
                            Layout.preferredHeight: 36
                            radius: 18
                            color: Qt.rgba(delegateRoot.tone.r, delegateRoot.tone.g, delegateRoot.tone.b, 0.1)

                            Text {
                                objectName: "recentsRowBadge"
                                anchors.centerIn: parent
                                text: delegateRoot.missed ? "X"
                                    : delegateRoot.direction === "incoming" ? "\u2199" : "\u2197"
                                font.pixelSize: 16
                                font.bold: true
                                color: delegateRoot.tone
                            }
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2

                            Text {
                                objectName: "recentsRowName"
                                Layout.fillWidth: true
                                text: delegateRoot.remoteDisplayName !== "" ? delegateRoot.remoteDisplayName
                                                                            : delegateRoot.remoteUri
                                textFormat: Text.PlainText
                                font.pixelSize: Theme.fontSizeMedium
                                font.weight: Font.DemiBold
                                color: delegateRoot.missed ? Theme.dangerColor : Theme.textPrimary
                                elide: Text.ElideRight
                            }

                            Row {
                                spacing: Theme.spacingSmall

                                Text {
                                    objectName: "recentsRowKind"
                                    text: delegateRoot.missed ? "Missed"
                                        : delegateRoot.direction === "incoming" ? "Incoming" : "Outgoing"
                                    font.pixelSize: Theme.fontSizeSmall
                                    color: Theme.textSecondary
                                }
                                Text {
                                    text: "\u00B7"
                                    font.pixelSize: Theme.fontSizeSmall
                                    color: Theme.textSecondary
                                }
                                Text {
                                    objectName: "recentsRowTime"
                                    text: Qt.formatDateTime(delegateRoot.startTime, "MMM d, hh:mm AP")
                                    font.pixelSize: Theme.fontSizeSmall
                                    color: Theme.textSecondary
                                }
                            }
                        }

                        Text {
                            objectName: "recentsRowDuration"
                            visible: delegateRoot.duration > 0
                            text: recentsScreen.durationText(delegateRoot.duration)
                            font.pixelSize: Theme.fontSizeSmall
                            color: Theme.textSecondary
                        }
                    }

                    Rectangle {
                        anchors.left: parent.left
                        anchors.leftMargin: Theme.spacingLarge + 36 + Theme.spacingMedium
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 1
                        color: Theme.borderColor
                        opacity: 0.5
                    }

                    MouseArea {
                        id: callItemArea
                        objectName: "recentsRowArea"
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: CallController.makeCall(recentsScreen.callBackTarget(delegateRoot.remoteUri,
                                                                                         delegateRoot.direction))
                    }
                }
            }
        }

        Item {
            objectName: "recentsEmptyState"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: recentsScreen.matchingCount === 0

            Column {
                anchors.centerIn: parent
                spacing: Theme.spacingMedium

                Text {
                    objectName: "recentsEmptyTitle"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "No calls"
                    font.pixelSize: Theme.fontSizeLarge
                    font.weight: Font.DemiBold
                    color: Theme.textSecondary
                    opacity: 0.5
                }

                Text {
                    objectName: "recentsEmptyText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: ["Your call history will appear here", "No missed calls", "No incoming calls",
                           "No outgoing calls"][recentsScreen.currentFilter] || "Your call history will appear here"
                    font.pixelSize: Theme.fontSizeMedium
                    color: Theme.textSecondary
                    opacity: 0.4
                }
            }
        }
    }
}
