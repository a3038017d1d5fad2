import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// Placeholder: the dial screen (tab 0) comes with the calling screens.
Item {
}
