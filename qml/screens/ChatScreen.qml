import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// Placeholder: the chat screen (tab 3) comes with the calling screens.
Item {
}
