import QtQuick
import QtTest
import OrbiVoiceQml 1.0

// The call overlay in a host without a window named `root`: it changes no
// window and raises no error.
Item {
    width: 340
    height: 640

    ActiveCallScreen {
        id: screen
        anchors.fill: parent
    }

    TestCase {
        name: "ActiveCallScreenWithoutRoot"
        when: windowShown

        function test_videoCallWithoutRoot() {
            failOnWarning(/./)
            CallController.fakeSet({ callState: "calling", hasVideo: true })
            CallController.fakeSet({ callState: "confirmed" })
            CallController.fakeSet({ callState: "disconnected" })
            compare(screen.maximumWidthFound, null)
        }
    }
}
