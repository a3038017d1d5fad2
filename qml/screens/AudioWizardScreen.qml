import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// Placeholder: the audio wizard comes with the settings screens. The window closes
// its popup on wizardFinished().
Item {
    signal wizardFinished()
}
