import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// Placeholder: the call history row comes with the calling screens.
Item {
}
