import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// Placeholder with the tab bar's interface.
Item {
    property int currentIndex: 0
    property int missedCallCount: 0
    property int unreadMessageCount: 0
    property bool chatEnabled: true

    signal tabSelected(int index)
}
