import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// The codec page: one switch per audio and video codec. Each toggle goes to
// SipController at once, which stores it under "codecs/<id>" and, for an
// audio codec, changes its priority in the running engine. The page stores
// nothing of its own.
Item {
    id: page

    signal back()

    // A user's toggle: the row first, so the switch's binding agrees with it.
    function toggleCodec(model, row, enabled) {
        model.setProperty(row, "enabled", enabled)
        SipController.setCodecEnabled(model.get(row).codecId, enabled)
    }

    // Once, at creation: the stored choices, or the defaults. Reading stores
    // nothing. The video switches start from their stored choices as well,
    // so a switch shows after a restart what the user left it at.
    function loadChoices(model) {
        for (let row = 0; row < model.count; ++row) {
            const codec = model.get(row)
            model.setProperty(row, "enabled", SipController.getCodecEnabled(codec.codecId, codec.enabledByDefault))
        }
    }

    Component.onCompleted: {
        loadChoices(codecModel)
        loadChoices(videoCodecModel)
    }

    // The rows' "enabled" is the state their switch shows, set from the
    // defaults until the stored choices are read.
    ListModel {
        id: codecModel
        ListElement { codecId: "PCMU/8000"; name: "G.711 u-law (PCMU)"; enabledByDefault: true; enabled: true }
        ListElement { codecId: "PCMA/8000"; name: "G.711 A-law (PCMA)"; enabledByDefault: true; enabled: true }
        ListElement { codecId: "G722/16000"; name: "G.722"; enabledByDefault: true; enabled: true }
        ListElement { codecId: "opus/48000"; name: "Opus"; enabledByDefault: true; enabled: true }
        ListElement { codecId: "GSM/8000"; name: "GSM"; enabledByDefault: false; enabled: false }
        ListElement { codecId: "iLBC/8000"; name: "iLBC"; enabledByDefault: false; enabled: false }
        ListElement { codecId: "speex/8000"; name: "Speex NB"; enabledByDefault: false; enabled: false }
        ListElement { codecId: "speex/16000"; name: "Speex WB"; enabledByDefault: false; enabled: false }
    }

    ListModel {
        id: videoCodecModel
        ListElement { codecId: "H264/90000"; name: "H.264 (OpenH264)"; enabledByDefault: true; enabled: true }
        ListElement { codecId: "VP8/90000"; name: "VP8 (libvpx)"; enabledByDefault: true; enabled: true }
        ListElement { codecId: "VP9/90000"; name: "VP9 (libvpx)"; enabledByDefault: false; enabled: false }
    }

    // One codec: its name, its switch, and a separator unless it is the last
    // row of its card. The row never takes the codec's state as its own
    // `enabled`: a codec switched off must leave its row and switch usable.
    component CodecRow: ColumnLayout {
        id: row

        property string codecId: ""
        property string label: ""
        property bool codecOn: false
        property bool last: false

        signal userToggled(bool enabled)

        objectName: "codecRow_" + codecId
        Layout.fillWidth: true
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacingSmall
            Layout.bottomMargin: Theme.spacingSmall
            spacing: Theme.spacingMedium

            Text {
                Layout.fillWidth: true
                text: row.label
                font.pixelSize: Theme.fontSizeMedium
                color: Theme.textPrimary
                elide: Text.ElideRight
            }

            SettingsSwitch {
                objectName: "codecSwitch_" + row.codecId
                checked: row.codecOn
                onToggled: row.userToggled(checked)
            }
        }

        Rectangle {
            objectName: "codecSeparator"
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.borderColor
            opacity: 0.3
            visible: !row.last
        }
    }

    component CodecCard: Rectangle {
        property alias model: rows.model

        Layout.fillWidth: true
        Layout.leftMargin: Theme.spacingLarge
        Layout.rightMargin: Theme.spacingLarge
        implicitHeight: cardColumn.implicitHeight + 2 * Theme.spacingLarge
        color: Theme.surfaceColor
        radius: Theme.radiusMedium
        border.width: 1
        border.color: Theme.borderColor

        ColumnLayout {
            id: cardColumn
            anchors.fill: parent
            anchors.margins: Theme.spacingLarge
            spacing: 0

            Repeater {
                id: rows

                delegate: CodecRow {
                    required property int index
                    required property var model

                    codecId: model.codecId
                    label: model.name
                    // model.enabled, never the delegate's own enabled.
                    codecOn: model.enabled
                    last: index === rows.count - 1
                    onUserToggled: (enabled) => page.toggleCodec(rows.model, index, enabled)
                }
            }
        }
    }

    component Heading: Text {
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spacingLarge
        Layout.rightMargin: Theme.spacingLarge
        font.pixelSize: Theme.fontSizeMedium
        font.bold: true
        color: Theme.textPrimary
    }

    component Description: Text {
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spacingLarge
        Layout.rightMargin: Theme.spacingLarge
        font.pixelSize: Theme.fontSizeSmall
        color: Theme.textSecondary
        wrapMode: Text.WordWrap
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SettingsPageHeader {
            Layout.fillWidth: true
            title: "Codecs"
            backButtonName: "codecBackButton"
            onBackClicked: page.back()
        }

        Flickable {
            id: flickable
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: content.implicitHeight

            ScrollIndicator.vertical: ScrollIndicator {}

            ColumnLayout {
                id: content
                width: flickable.width
                spacing: Theme.spacingLarge

                Item {
                    Layout.preferredHeight: Theme.spacingSmall
                }

                Heading {
                    text: "Audio Codecs"
                }
                Description {
                    text: "Enable or disable audio codecs for call negotiation."
                }
                CodecCard {
                    objectName: "audioCodecCard"
                    model: codecModel
                }

                Heading {
                    Layout.topMargin: Theme.spacingLarge
                    text: "Video Codecs"
                }
                Description {
                    text: "Video codecs used for video calls. H.264 is most compatible."
                }
                CodecCard {
                    objectName: "videoCodecCard"
                    model: videoCodecModel
                }

                Item {
                    Layout.preferredHeight: Theme.spacingXLarge
                }
            }
        }
    }
}
