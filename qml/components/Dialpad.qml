import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// Placeholder with the keypad's interface: digitPressed("0".."9", "*", "#", "+").
Item {
    signal digitPressed(string digit)
}
