import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// The header bar of a settings page: a back button and the page's title over
// a rule. The page turns backClicked() into its own back().
Rectangle {
    id: header

    property string title: ""
    // The back button's objectName, so each page's button can be found by name.
    property string backButtonName: "backButton"
    // The back button's click area, named where a page's tests click it.
    property string backAreaName: ""

    signal backClicked()

    implicitHeight: 48
    color: Theme.surfaceColor

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.borderColor
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingSmall
        anchors.rightMargin: Theme.spacingLarge
        spacing: Theme.spacingSmall

        Rectangle {
            objectName: header.backButtonName
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            radius: Theme.radiusSmall
            color: backArea.pressed ? Theme.borderColor
                 : backArea.containsMouse ? Qt.rgba(Theme.primaryColor.r, Theme.primaryColor.g,
                                                    Theme.primaryColor.b, 0.08)
                 : "transparent"

            Text {
                anchors.centerIn: parent
                text: "<"
                font.pixelSize: Theme.fontSizeLarge
                font.bold: true
                color: Theme.primaryColor
            }

            MouseArea {
                id: backArea
                objectName: header.backAreaName
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: header.backClicked()
            }
        }

        Text {
            Layout.fillWidth: true
            text: header.title
            font.pixelSize: Theme.fontSizeLarge
            font.bold: true
            color: Theme.textPrimary
            elide: Text.ElideRight
        }
    }
}
