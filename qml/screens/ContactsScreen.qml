import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// Placeholder: the contact list (tab 1) comes with the calling screens. The window
// answers navigateToChat() by selecting the chat tab.
Item {
    signal navigateToChat()
}
