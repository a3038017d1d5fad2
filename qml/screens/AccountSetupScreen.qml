import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// Placeholder: the account set-up and edit form comes with the settings screens.
// The window reads isRegistering (a submission of the form waits for its
// registration) and answers the three signals.
Item {
    property bool isRegistering: false

    signal setupComplete()
    signal setupSkipped()
    signal setupCancelled()
}
