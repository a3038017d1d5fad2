import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// Placeholder: the settings screen (tab 4) comes with the settings screens. It
// calls root.openAudioWizard() and root.quitApplication().
Item {
}
