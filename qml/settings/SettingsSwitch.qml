import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// The on/off switch of the settings screen and the codec page: a rounded
// track in the primary colour when on and the border colour when off, with a
// white knob that slides across. It has no text of its own; its label stands
// beside it.
Switch {
    id: control

    text: ""

    indicator: Rectangle {
        objectName: "switchTrack"
        implicitWidth: 48
        implicitHeight: 26
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: 13
        color: control.checked ? Theme.primaryColor : Theme.borderColor

        Behavior on color {
            ColorAnimation { duration: 150 }
        }

        Rectangle {
            objectName: "switchKnob"
            width: 20
            height: 20
            radius: 10
            y: 3
            x: control.checked ? parent.width - width - 3 : 3
            color: "#ffffff"

            Behavior on x {
                NumberAnimation { duration: 150; easing.type: Easing.OutQuad }
            }
        }
    }
}
