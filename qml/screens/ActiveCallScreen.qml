import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// The overlay over the whole window for the one call in progress: ringing
// here (decline, answer, answer with video), being placed (cancel), and
// connected (duration, levels, remote video, mute, hold, tones, transfer,
// hang-up). It shows what CallController says and hands every action to it.
// The window shows and hides it; it resizes the window, reached by its id
// `root`, for video calls.
//
// Its look is dark whatever the theme; only the transfer dialog and the tone
// pad follow the theme.
Item {
    id: callScreen
    objectName: "activeCallScreen"

    // The tone pad is open. Only its button opens it; the end of a call
    // closes it, so it never shows over the next call's ringing.
    property bool showDtmfPad: false
    // The tone pad's height, grown when it opens.
    property real dtmfPadHeight: 0

    readonly property string callState: CallController.callState
    readonly property bool isIncoming: callState === "incoming"
    readonly property bool isOutgoing: callState === "calling" || callState === "early" || callState === "connecting"
    readonly property bool isConnected: callState === "confirmed" || callState === "hold"
    readonly property bool isVideoCall: CallController.hasVideo

    // The window's maximum width as this screen found it before its first
    // change during a call (null: untouched); the end of the call puts it back.
    property var maximumWidthFound: null

    // Icon templates: "%1" is the fill colour.
    readonly property string iconMic: svgTemplate("M12 14c1.66 0 2.99-1.34 2.99-3L15 5c0-1.66-1.34-3-3-3S9 3.34 9 5v6c0 1.66 1.34 3 3 3zm5.3-3c0 3-2.54 5.1-5.3 5.1S6.7 14 6.7 11H5c0 3.41 2.72 6.23 6 6.72V21h2v-3.28c3.28-.48 6-3.3 6-6.72h-1.7z")
    readonly property string iconMicOff: svgTemplate("M19 11h-1.7c0 .74-.16 1.43-.43 2.05l1.23 1.23c.56-.98.9-2.09.9-3.28zm-4.02.17c0-.06.02-.11.02-.17V5c0-1.66-1.34-3-3-3S9 3.34 9 5v.18l5.98 5.99zM4.27 3L3 4.27l6.01 6.01V11c0 1.66 1.33 3 2.99 3 .22 0 .44-.03.65-.08l1.66 1.66c-.71.33-1.5.52-2.31.52-2.76 0-5.3-2.1-5.3-5.1H5c0 3.41 2.72 6.23 6 6.72V21h2v-3.28c.91-.13 1.77-.45 2.54-.9L19.73 21 21 19.73 4.27 3z")
    readonly property string iconPause: svgTemplate("M6 19h4V5H6v14zm8-14v14h4V5h-4z")
    readonly property string iconPlay: svgTemplate("M8 5v14l11-7z")
    readonly property string iconDialpad: svgTemplate("M12 19c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zM6 1c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm0 6c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm0 6c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm12-8c1.1 0 2-.9 2-2s-.9-2-2-2-2 .9-2 2 .9 2 2 2zm-6 8c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm6 0c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm0-6c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm-6 0c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm0-6c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2z")
    readonly property string iconPhoneForwarded: svgTemplate("M18 11l5-5-5-5v3h-4v4h4v3zm2 4.5c-1.25 0-2.45-.2-3.57-.57-.35-.11-.74-.03-1.02.24l-2.2 2.2c-2.83-1.44-5.15-3.75-6.59-6.59l2.2-2.21c.28-.26.36-.65.25-1C8.7 6.45 8.5 5.25 8.5 4c0-.55-.45-1-1-1H4c-.55 0-1 .45-1 1 0 9.39 7.61 17 17 17 .55 0 1-.45 1-1v-3.5c0-.55-.45-1-1-1z")
    readonly property string iconVideocam: svgTemplate("M17 10.5V7c0-.55-.45-1-1-1H4c-.55 0-1 .45-1 1v10c0 .55.45 1 1 1h12c.55 0 1-.45 1-1v-3.5l4 4v-11l-4 4z")
    readonly property string iconVideocamOff: svgTemplate("M21 6.5l-4 4V7c0-.55-.45-1-1-1H9.82L21 17.18V6.5zM3.27 2L2 3.27 4.73 6H4c-.55 0-1 .45-1 1v10c0 .55.45 1 1 1h12c.21 0 .39-.08.54-.18L19.73 21 21 19.73 3.27 2z")
    readonly property string iconCallEnd: svgTemplate("M12 9c-1.6 0-3.15.25-4.6.72v3.1c0 .39-.23.74-.56.9-.98.49-1.87 1.12-2.66 1.85-.18.18-.43.28-.7.28-.28 0-.53-.11-.71-.29L.29 13.08c-.18-.17-.29-.42-.29-.7 0-.28.11-.53.29-.71C3.34 8.78 7.46 7 12 7s8.66 1.78 11.71 4.67c.18.18.29.43.29.71 0 .28-.11.53-.29.71l-2.48 2.48c-.18.18-.43.29-.71.29-.27 0-.52-.11-.7-.28-.79-.74-1.69-1.36-2.67-1.85-.33-.16-.56-.5-.56-.9v-3.1C15.15 9.25 13.6 9 12 9z")
    readonly property string iconCallAnswer: svgTemplate("M6.62 10.79c1.44 2.83 3.76 5.14 6.59 6.59l2.2-2.2c.27-.27.67-.36 1.02-.24 1.12.37 2.33.57 3.57.57.55 0 1 .45 1 1V20c0 .55-.45 1-1 1-9.39 0-17-7.61-17-17 0-.55.45-1 1-1h3.5c.55 0 1 .45 1 1 0 1.25.2 2.45.57 3.57.11.35.03.74-.25 1.02l-2.2 2.2z")
    readonly property string iconLock: svgTemplate("M18 8h-1V6c0-2.76-2.24-5-5-5S7 3.24 7 6v2H6c-1.1 0-2 .9-2 2v10c0 1.1.9 2 2 2h12c1.1 0 2-.9 2-2V10c0-1.1-.9-2-2-2zm-6 9c-1.1 0-2-.9-2-2s.9-2 2-2 2 .9 2 2-.9 2-2 2zm3.1-9H8.9V6c0-1.71 1.39-3.1 3.1-3.1 1.71 0 3.1 1.39 3.1 3.1v2z")

    function svgTemplate(pathData) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path fill=\"%1\" d=\""
                + pathData + "\"/></svg>"
    }

    // A data address of the template filled with the colour: a name such as
    // "white", or a colour, written "#rrggbb".
    function svgIcon(template, fillColor) {
        const fill = typeof fillColor === "string" ? fillColor : fillColor.toString()
        return "data:image/svg+xml," + encodeURIComponent(template.split("%1").join(fill))
    }

    function stripQuotes(text) {
        while (text.length > 0 && (text[0] === "\"" || text[0] === "'"))
            text = text.substring(1)
        while (text.length > 0 && (text[text.length - 1] === "\"" || text[text.length - 1] === "'"))
            text = text.substring(0, text.length - 1)
        return text
    }

    // What a person reads of a SIP address, header value or display name:
    // the display name of `"Ann" <sip:201@pbx>`, the user part of
    // `<sip:201@pbx>` or `sip:201@pbx`, any other text trimmed.
    function stripSipUri(s) {
        let text = stripQuotes((s === undefined || s === null ? "" : String(s)).trim()).trim()
        const open = text.indexOf("<")
        const close = text.indexOf(">")
        if (open >= 0 && close > open) {
            const name = stripQuotes(text.substring(0, open).trim())
            if (name.length > 0)
                return name
            text = text.substring(open + 1, close).trim()
        }
        if (text.startsWith("sip:"))
            text = text.substring(4)
        else if (text.startsWith("sips:"))
            text = text.substring(5)
        const at = text.indexOf("@")
        if (at > 0)
            text = text.substring(0, at)
        while (text.indexOf("<") >= 0)
            text = text.substring(text.indexOf("<") + 1)
        while (text.indexOf(">") >= 0)
            text = text.substring(0, text.indexOf(">"))
        return text.trim()
    }

    function cleanDisplayName(displayName, uri) {
        let name = stripSipUri(displayName)
        if (name === "" || name === "Unknown" || name === "unknown")
            name = stripSipUri(uri)
        return name === "" ? "?" : name
    }

    function avatarLetter(displayName, uri) {
        const name = cleanDisplayName(displayName, uri)
        // A whole character, also where it takes two UTF-16 units.
        return String.fromCodePoint(name.codePointAt(0)).toUpperCase()
    }

    function statusText() {
        const prefix = isVideoCall ? "Video " : ""
        switch (callState) {
        case "calling": return prefix + "Calling..."
        case "early": return prefix + "Ringing..."
        case "connecting": return prefix + "Connecting..."
        case "confirmed":
            return CallController.isOnHold ? "On Hold"
                                           : prefix + "Connected" + (CallController.hasSrtp ? " (SRTP)" : "")
        case "hold": return "On Hold"
        case "incoming": return "Incoming " + prefix + "Call"
        case "disconnected": return prefix + "Call Ended"
        default: return ""
        }
    }

    // The levels are single-precision numbers: compared at that precision,
    // 0.7 and 0.3 themselves fall below their thresholds.
    function levelColor(level) {
        const value = Math.fround(level)
        return value > Math.fround(0.7) ? "#e74c3c" : value > Math.fround(0.3) ? "#f39c12" : "#2ecc71"
    }

    // Window size. `root` is the host window's id; a host without it is left
    // alone. Growing raises the maximum width before the width, so a window
    // system that applies the limit in force can still widen the window.
    function hasRoot() {
        return typeof root !== "undefined" && root !== null
    }

    function isCallOver() {
        return callState === "idle" || callState === "" || callState === "disconnected"
    }

    function noteMaximumWidth() {
        if (maximumWidthFound === null)
            maximumWidthFound = root.maximumWidth
    }

    function growForVideo() {
        noteMaximumWidth()
        root.maximumWidth = 900
        root.width = 600
        root.height = 700
    }

    function shrinkForAudio() {
        noteMaximumWidth()
        root.width = 340
        root.height = 640
        root.maximumWidth = 420
    }

    // After a call, or a placement that failed: the limit the call found, and
    // the window's starting size.
    function resetWindow() {
        if (maximumWidthFound !== null) {
            root.maximumWidth = maximumWidthFound
            maximumWidthFound = null
        }
        root.width = 340
        root.height = 640
    }

    onIsVideoCallChanged: {
        console.log("[QML] isVideoCall:", isVideoCall, "isIncoming:", isIncoming)
        if (!hasRoot())
            return
        // hasVideo may change in the very announcement that ends a call, and
        // no limit may outlive the call.
        if (isCallOver())
            resetWindow()
        else if (isVideoCall)
            growForVideo()
        else
            shrinkForAudio()
    }

    onIsConnectedChanged: {
        if (isConnected && isVideoCall && hasRoot())
            growForVideo()
    }

    Connections {
        target: CallController
        function onCallStateChanged() {
            if (!callScreen.isCallOver())
                return
            callScreen.showDtmfPad = false
            if (callScreen.hasRoot())
                callScreen.resetWindow()
        }
    }

    // A large round call button: decline, answer, cancel, end.
    component LargeCallButton: Rectangle {
        id: largeButton

        property color fillColor
        property string iconSource
        signal clicked()

        width: 64
        height: 64
        radius: 32
        color: largeArea.pressed ? Qt.darker(fillColor, 1.2) : fillColor
        scale: largeArea.pressed ? 0.92 : 1.0

        Behavior on color {
            ColorAnimation { duration: 80 }
        }
        Behavior on scale {
            NumberAnimation { duration: 80; easing.type: Easing.OutQuad }
        }

        Image {
            anchors.centerIn: parent
            width: 28
            height: 28
            sourceSize.width: 28
            sourceSize.height: 28
            source: largeButton.iconSource
        }

        MouseArea {
            id: largeArea
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: largeButton.clicked()
        }
    }

    // A round in-call button with its caption under it.
    component InCallButton: Rectangle {
        id: inCallButton

        property string iconSource
        property string caption
        signal clicked()

        width: 52
        height: 52
        radius: 26
        border.width: 1

        Image {
            anchors.centerIn: parent
            width: 22
            height: 22
            sourceSize.width: 22
            sourceSize.height: 22
            source: inCallButton.iconSource
        }

        Text {
            objectName: "caption"
            anchors.top: parent.bottom
            anchors.topMargin: 3
            anchors.horizontalCenter: parent.horizontalCenter
            text: inCallButton.caption
            font.pixelSize: 9
            color: "#ffffff"
            opacity: 0.5
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: inCallButton.clicked()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "#1a1a2e"
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#1a1a2e" }
            GradientStop { position: 0.5; color: "#16213e" }
            GradientStop { position: 1.0; color: "#0f3460" }
        }

        // Nothing beneath the overlay gets what its controls leave.
        MouseArea {
            objectName: "callBackground"
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.topMargin: 24
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.bottomMargin: 20
        spacing: 8

        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 6

            Text {
                objectName: "srtpLock"
                anchors.verticalCenter: parent.verticalCenter
                visible: CallController.hasSrtp && callScreen.isConnected
                text: "\u{1F512}"
                font.pixelSize: 12
            }

            Text {
                id: statusLabel
                objectName: "callStatus"
                readonly property bool pulsing: callScreen.callState === "calling" || callScreen.callState === "early"
                                                || callScreen.callState === "incoming"
                text: callScreen.statusText()
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.Medium
                opacity: 0.85
                color: CallController.isOnHold ? Theme.holdYellow
                     : callScreen.isConnected ? Theme.accentColor : "#ffffff"

                onPulsingChanged: {
                    if (!pulsing)
                        opacity = 0.85
                }

                SequentialAnimation {
                    running: statusLabel.pulsing
                    loops: Animation.Infinite
                    NumberAnimation {
                        target: statusLabel; property: "opacity"
                        from: 0.85; to: 0.35; duration: 900; easing.type: Easing.Linear
                    }
                    NumberAnimation {
                        target: statusLabel; property: "opacity"
                        from: 0.35; to: 0.85; duration: 900; easing.type: Easing.Linear
                    }
                }
            }
        }

        Rectangle {
            objectName: "avatar"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 80
            Layout.preferredHeight: 80
            visible: !(callScreen.isVideoCall && callScreen.isConnected)
            radius: 40
            color: Theme.primaryColor
            opacity: 0.9

            Text {
                objectName: "avatarLetter"
                anchors.centerIn: parent
                text: callScreen.avatarLetter(CallController.remoteDisplayName, CallController.remoteUri)
                textFormat: Text.PlainText
                font.pixelSize: 28
                font.bold: true
                color: "#ffffff"
            }
        }

        Text {
            id: nameLine
            objectName: "remoteName"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: column.width - 20
            text: callScreen.cleanDisplayName(CallController.remoteDisplayName, CallController.remoteUri)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.bold: true
            font.pixelSize: callScreen.isVideoCall && callScreen.isConnected ? 16 : 22
            color: "#ffffff"
        }

        Text {
            objectName: "remoteAddress"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: column.width - 20
            text: callScreen.stripSipUri(CallController.remoteUri)
            visible: text !== "" && text !== nameLine.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 12
            color: "#ffffff"
            opacity: 0.5
        }

        Rectangle {
            id: videoContainer
            objectName: "videoArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 280
            visible: callScreen.isVideoCall && callScreen.isConnected
            radius: 8
            color: "#0d0d1a"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.15)
            clip: true

            VideoItem {
                objectName: "videoItem"
                anchors.fill: parent
                anchors.margins: 1
            }

            // The video item tells nothing of arriving frames, so this stays
            // under the picture's edge once it comes.
            Text {
                objectName: "waitingForVideo"
                anchors.centerIn: parent
                text: "Waiting for video..."
                font.pixelSize: 13
                font.weight: Font.Medium
                color: "#ffffff"
                opacity: 0.4
            }
        }

        Row {
            Layout.alignment: Qt.AlignHCenter
            visible: callScreen.isConnected
            spacing: 8

            Image {
                objectName: "durationPadlock"
                anchors.verticalCenter: parent.verticalCenter
                visible: CallController.hasSrtp
                width: 16
                height: 16
                sourceSize.width: 16
                sourceSize.height: 16
                source: callScreen.svgIcon(callScreen.iconLock, "#27ae60")
            }

            Text {
                id: durationLabel
                objectName: "callDuration"

                // "m:ss", from an hour on "h:mm:ss".
                function formatDuration(s) {
                    const hours = Math.floor(s / 3600)
                    const minutes = Math.floor((s % 3600) / 60)
                    const seconds = s % 60
                    const two = (n) => (n < 10 ? "0" : "") + n
                    return hours > 0 ? hours + ":" + two(minutes) + ":" + two(seconds)
                                     : minutes + ":" + two(seconds)
                }

                text: formatDuration(CallController.callDuration)
                font.pixelSize: 20
                font.weight: Font.Medium
                font.family: "monospace"
                color: "#ffffff"
                opacity: 0.75
            }
        }

        Column {
            objectName: "levelMeters"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            visible: callScreen.isConnected
            spacing: 4

            Repeater {
                model: [{ label: "RX" }, { label: "TX" }]

                delegate: Row {
                    id: meterRow

                    required property var modelData
                    readonly property real level: modelData.label === "RX" ? CallController.rxLevel
                                                                           : CallController.txLevel

                    objectName: modelData.label === "RX" ? "rxMeter" : "txMeter"
                    width: parent.width
                    spacing: 6

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        text: meterRow.modelData.label
                        font.pixelSize: 10
                        font.family: "monospace"
                        color: "#ffffff"
                        opacity: 0.5
                    }

                    Rectangle {
                        id: track
                        anchors.verticalCenter: parent.verticalCenter
                        width: meterRow.width - 20 - meterRow.spacing
                        height: 6
                        radius: 3
                        color: "#2c3e50"

                        Rectangle {
                            objectName: "levelBar"
                            height: parent.height
                            radius: 3
                            width: track.width * Math.max(0, Math.min(1, meterRow.level))
                            color: callScreen.levelColor(meterRow.level)

                            Behavior on width {
                                NumberAnimation { duration: 250; easing.type: Easing.OutQuad }
                            }
                        }
                    }
                }
            }
        }

        Item {
            Layout.fillHeight: true
            Layout.minimumHeight: 20
        }

        Dialpad {
            id: dtmfPad
            objectName: "dtmfPad"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(column.width, 260)
            Layout.preferredHeight: callScreen.dtmfPadHeight
            visible: callScreen.showDtmfPad
            clip: true

            onDigitPressed: (digit) => CallController.sendDtmf(digit)
        }

        ParallelAnimation {
            id: dtmfPadOpening
            NumberAnimation {
                target: callScreen
                property: "dtmfPadHeight"
                from: 0
                to: 200
                duration: 200
                easing.type: Easing.OutQuad
            }
            NumberAnimation {
                target: dtmfPad
                property: "opacity"
                from: 0
                to: 1
                duration: 150
            }
        }

        ColumnLayout {
            objectName: "inCallControls"
            Layout.fillWidth: true
            visible: callScreen.isConnected
            spacing: 16

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 52

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 12

                    InCallButton {
                        objectName: "muteButton"
                        color: CallController.isMuted ? Theme.tint(Theme.dangerColor, 0.3) : Qt.rgba(1, 1, 1, 0.1)
                        border.color: CallController.isMuted ? Theme.dangerColor : Qt.rgba(1, 1, 1, 0.2)
                        iconSource: CallController.isMuted ? callScreen.svgIcon(callScreen.iconMicOff, Theme.dangerColor)
                                                           : callScreen.svgIcon(callScreen.iconMic, "white")
                        caption: CallController.isMuted ? "Unmute" : "Mute"
                        onClicked: CallController.toggleMute()

                        Behavior on color {
                            ColorAnimation { duration: 80 }
                        }
                    }

                    InCallButton {
                        objectName: "holdButton"
                        color: CallController.isOnHold ? Theme.tint(Theme.holdYellow, 0.3) : Qt.rgba(1, 1, 1, 0.1)
                        border.color: CallController.isOnHold ? Theme.holdYellow : Qt.rgba(1, 1, 1, 0.2)
                        iconSource: CallController.isOnHold ? callScreen.svgIcon(callScreen.iconPlay, Theme.holdYellow)
                                                            : callScreen.svgIcon(callScreen.iconPause, "white")
                        caption: CallController.isOnHold ? "Resume" : "Hold"
                        onClicked: CallController.toggleHold()

                        Behavior on color {
                            ColorAnimation { duration: 80 }
                        }
                    }

                    InCallButton {
                        objectName: "dtmfButton"
                        color: callScreen.showDtmfPad ? Theme.tint(Theme.primaryColor, 0.3) : Qt.rgba(1, 1, 1, 0.1)
                        border.color: callScreen.showDtmfPad ? Theme.primaryColor : Qt.rgba(1, 1, 1, 0.2)
                        iconSource: callScreen.svgIcon(callScreen.iconDialpad,
                                                       callScreen.showDtmfPad ? Theme.primaryColor : "white")
                        caption: "DTMF"
                        onClicked: callScreen.showDtmfPad = !callScreen.showDtmfPad

                        Behavior on color {
                            ColorAnimation { duration: 80 }
                        }
                    }

                    InCallButton {
                        objectName: "transferButton"
                        color: Qt.rgba(1, 1, 1, 0.1)
                        border.color: Qt.rgba(1, 1, 1, 0.2)
                        iconSource: callScreen.svgIcon(callScreen.iconPhoneForwarded, "white")
                        caption: "Transfer"
                        onClicked: transferDialog.open()
                    }

                    // The controller has no camera switch: the button only
                    // shows that the call carries video.
                    InCallButton {
                        objectName: "cameraButton"
                        visible: callScreen.isVideoCall
                        color: Theme.tint(Theme.primaryColor, 0.3)
                        border.color: Theme.primaryColor
                        iconSource: callScreen.svgIcon(callScreen.iconVideocam, Theme.primaryColor)
                        caption: "Camera"
                    }
                }
            }

            LargeCallButton {
                objectName: "hangupButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                Layout.bottomMargin: 16
                fillColor: "#c0392b"
                iconSource: callScreen.svgIcon(callScreen.iconCallEnd, "white")
                onClicked: CallController.hangupCall(CallController.activeCallId)
            }
        }

        LargeCallButton {
            objectName: "cancelButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 20
            visible: callScreen.isOutgoing
            fillColor: "#c0392b"
            iconSource: callScreen.svgIcon(callScreen.iconCallEnd, "white")
            onClicked: CallController.hangupCall(CallController.activeCallId)
        }
    }

    Row {
        objectName: "incomingButtons"
        z: 200
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 40
        visible: callScreen.isIncoming
        spacing: 16

        LargeCallButton {
            objectName: "declineButton"
            fillColor: "#c0392b"
            iconSource: callScreen.svgIcon(callScreen.iconCallEnd, "white")
            onClicked: CallController.hangupCall(CallController.activeCallId)
        }

        LargeCallButton {
            objectName: "answerButton"
            fillColor: "#27ae60"
            iconSource: callScreen.svgIcon(callScreen.iconCallAnswer, "white")
            onClicked: CallController.answerCall(CallController.activeCallId)
        }

        LargeCallButton {
            objectName: "answerVideoButton"
            fillColor: "#2980B9"
            iconSource: callScreen.svgIcon(callScreen.iconVideocam, "white")
            onClicked: CallController.answerVideoCall(CallController.activeCallId)
        }
    }

    onShowDtmfPadChanged: {
        if (showDtmfPad) {
            dtmfPadOpening.restart()
        } else {
            dtmfPadOpening.stop()
            dtmfPadHeight = 0
        }
    }

    Dialog {
        id: transferDialog
        objectName: "transferDialog"

        modal: true
        width: callScreen.width - 60
        x: (callScreen.width - width) / 2
        y: (callScreen.height - height) / 2
        standardButtons: Dialog.Ok | Dialog.Cancel
        // The button bar's background follows the dialog's surface.
        palette.window: Theme.surfaceColor

        background: Rectangle {
            color: Theme.surfaceColor
            radius: Theme.radiusMedium
            border.width: 1
            border.color: Theme.borderColor
        }

        header: Label {
            text: "Transfer Call"
            font.pixelSize: Theme.fontSizeLarge
            font.weight: Font.DemiBold
            color: Theme.textPrimary
            padding: Theme.spacingLarge
        }

        contentItem: ColumnLayout {
            spacing: Theme.spacingMedium

            Label {
                text: "Enter destination:"
                font.pixelSize: Theme.fontSizeMedium
                color: Theme.textSecondary
            }

            TextField {
                id: transferTarget
                objectName: "transferTarget"
                Layout.fillWidth: true
                Layout.preferredHeight: 40
                placeholderText: "sip:user@example.com"
                placeholderTextColor: Theme.tint(Theme.textSecondary, 0.5)
                color: Theme.textPrimary
                font.pixelSize: Theme.fontSizeMedium
                leftPadding: Theme.spacingMedium
                background: Rectangle {
                    color: Theme.inputBackground
                    radius: Theme.radiusSmall
                    border.width: 1
                    border.color: transferTarget.activeFocus ? Theme.primaryColor : Theme.borderColor
                }
            }
        }

        // The destination is sent as typed: blanks alone are a destination too.
        onAccepted: {
            if (transferTarget.text !== "")
                CallController.transfer(transferTarget.text)
            transferTarget.text = ""
        }
        onRejected: transferTarget.text = ""

        Component.onCompleted: {
            standardButton(Dialog.Ok).objectName = "transferOkButton"
            standardButton(Dialog.Cancel).objectName = "transferCancelButton"
        }
    }
}
