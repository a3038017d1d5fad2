import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0

// The security page, read-only: the saved account's SIP transport and SRTP
// policy as two coloured badges. Both are changed by editing or provisioning
// the account, not here.
Item {
    id: page

    signal back()

    // Also re-read at every registration report: setting up or editing an
    // account saves a new transport and policy without a settingsChanged, and
    // every such change is followed by a registrationChanged.
    readonly property string transport: {
        SipController.registrationStatus
        return SettingsController.activeTransport
    }
    readonly property string srtpPolicy: {
        SipController.registrationStatus
        return SettingsController.activeSrtpPolicy
    }

    function transportColor(transport) {
        if (transport === "TLS")
            return Theme.callGreen
        if (transport === "TCP")
            return Theme.accentColor
        return Theme.borderColor
    }

    function srtpText(policy) {
        if (policy === "mandatory")
            return "SDES (Mandatory)"
        if (policy === "optional")
            return "SDES (Optional)"
        return "Disabled"
    }

    function srtpColor(policy) {
        if (policy === "mandatory")
            return Theme.callGreen
        if (policy === "optional")
            return Theme.accentColor
        return Theme.borderColor
    }

    // A pill as wide as its text plus a margin on either side.
    component Badge: Rectangle {
        property alias text: badgeText.text

        implicitWidth: badgeText.implicitWidth + 2 * Theme.spacingMedium
        implicitHeight: 28
        radius: 14

        Text {
            id: badgeText
            anchors.centerIn: parent
            // The transport comes from the saved settings.
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontSizeSmall
            font.bold: true
            color: "#ffffff"
        }
    }

    component BadgeRow: Rectangle {
        property alias label: rowLabel.text
        default property alias badge: rowContent.data

        Layout.fillWidth: true
        implicitHeight: 48
        radius: Theme.radiusSmall
        color: Qt.rgba(Theme.primaryColor.r, Theme.primaryColor.g, Theme.primaryColor.b, 0.05)

        RowLayout {
            id: rowContent
            anchors.fill: parent
            anchors.leftMargin: Theme.spacingMedium
            anchors.rightMargin: Theme.spacingMedium

            // Beside a wide badge the label takes a second line rather than
            // losing its end ("Media Encryption (SRTP)").
            Text {
                id: rowLabel
                objectName: "rowLabel"
                Layout.fillWidth: true
                font.pixelSize: Theme.fontSizeMedium
                color: Theme.textPrimary
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SettingsPageHeader {
            Layout.fillWidth: true
            title: "Security"
            backButtonName: "securityBackButton"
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

                Rectangle {
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingLarge
                    Layout.rightMargin: Theme.spacingLarge
                    implicitHeight: statusColumn.implicitHeight + 2 * Theme.spacingLarge
                    color: Theme.surfaceColor
                    radius: Theme.radiusMedium
                    border.width: 1
                    border.color: Theme.borderColor

                    ColumnLayout {
                        id: statusColumn
                        anchors.fill: parent
                        anchors.margins: Theme.spacingLarge
                        spacing: Theme.spacingMedium

                        Text {
                            Layout.fillWidth: true
                            text: "Active Security Configuration"
                            font.pixelSize: Theme.fontSizeMedium
                            font.weight: Font.DemiBold
                            color: Theme.textPrimary
                            elide: Text.ElideRight
                        }

                        Text {
                            Layout.fillWidth: true
                            text: "Transport and encryption settings are configured during account provisioning or manual setup."
                            font.pixelSize: Theme.fontSizeSmall
                            color: Theme.textSecondary
                            wrapMode: Text.WordWrap
                        }

                        BadgeRow {
                            objectName: "transportRow"
                            label: "SIP Transport"

                            Badge {
                                objectName: "transportBadge"
                                text: page.transport
                                color: page.transportColor(page.transport)
                            }
                        }

                        BadgeRow {
                            objectName: "srtpRow"
                            label: "Media Encryption (SRTP)"

                            Badge {
                                objectName: "srtpBadge"
                                text: page.srtpText(page.srtpPolicy)
                                color: page.srtpColor(page.srtpPolicy)
                            }
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingLarge
                    Layout.rightMargin: Theme.spacingLarge
                    implicitHeight: infoText.implicitHeight + 2 * Theme.spacingLarge
                    color: Qt.rgba(Theme.primaryColor.r, Theme.primaryColor.g, Theme.primaryColor.b, 0.05)
                    radius: Theme.radiusMedium
                    border.width: 1
                    border.color: Theme.primaryColor

                    Text {
                        id: infoText
                        anchors.fill: parent
                        anchors.margins: Theme.spacingLarge
                        text: "To change the transport or the encryption settings, go to Settings > ACCOUNT, "
                              + "choose \"Edit Account\" and reconfigure your account, or provision it again "
                              + "from your service provider."
                        font.pixelSize: Theme.fontSizeSmall
                        color: Theme.textSecondary
                        wrapMode: Text.WordWrap
                    }
                }

                Item {
                    Layout.preferredHeight: Theme.spacingXLarge
                }
            }
        }
    }
}
