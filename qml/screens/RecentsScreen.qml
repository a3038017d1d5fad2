import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// Placeholder: the call history (tab 2) comes with the calling screens.
Item {
}
