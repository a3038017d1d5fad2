import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// A thin strip with the SIP registration state: a green or red dot and the
// SIP controller's status text. Its user gives it its size.
Rectangle {
    id: statusBar

    // The controller's text, which may carry a reason phrase from the
    // registrar; without one the bare state.
    readonly property string shownText: SipController.statusText !== ""
                                        ? SipController.statusText
                                        : (SipController.registered ? "Registered" : "Not registered")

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
        anchors.leftMargin: Theme.spacingLarge
        anchors.rightMargin: Theme.spacingLarge
        spacing: Theme.spacingSmall

        Rectangle {
            objectName: "statusDot"
            Layout.preferredWidth: 8
            Layout.preferredHeight: 8
            Layout.alignment: Qt.AlignVCenter
            radius: 4
            color: SipController.registered ? Theme.callGreen : Theme.dangerColor

            Behavior on color {
                ColorAnimation { duration: 300 }
            }
        }

        Text {
            objectName: "statusText"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            leftPadding: Theme.spacingTiny
            text: statusBar.shownText
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontSizeSmall
            font.weight: Font.Medium
            color: Theme.textPrimary
            elide: Text.ElideRight
        }
    }
}
