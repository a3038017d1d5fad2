import QtQuick
import QtTest
import OrbiVoiceQml 1.0

// The security page: the saved transport and SRTP policy as badges, their
// texts and colours in both themes, and the back button.
Item {
    id: host
    width: 340
    height: 640

    SecuritySettings {
        id: page
        anchors.fill: parent
    }

    SignalSpy {
        id: backSpy
        target: page
        signalName: "back"
    }

    Text {
        id: plainReference
        visible: false
        textFormat: Text.PlainText
    }

    TestCase {
        name: "SecuritySettings"
        when: windowShown

        function init() {
            SettingsController.fakeReset()
            SipController.fakeReset()
            Theme.darkMode = false
            backSpy.clear()
        }

        function part(name) {
            const found = findChild(page, name)
            verify(found, "no " + name)
            return found
        }

        function badgeText(badge) {
            return badge.children[0]
        }

        // Colours by name, looked up when the row runs, in its theme.
        function test_badges_data() {
            return [
                { tag: "no account", transport: "UDP", policy: "disabled",
                  transportText: "UDP", transportColor: "borderColor", srtpText: "Disabled", srtpColor: "borderColor" },
                { tag: "TLS, mandatory", transport: "TLS", policy: "mandatory",
                  transportText: "TLS", transportColor: "callGreen",
                  srtpText: "SDES (Mandatory)", srtpColor: "callGreen" },
                { tag: "TCP, optional", transport: "TCP", policy: "optional",
                  transportText: "TCP", transportColor: "accentColor",
                  srtpText: "SDES (Optional)", srtpColor: "accentColor" },
                { tag: "dark theme", dark: true, transport: "UDP", policy: "disabled",
                  transportText: "UDP", transportColor: "borderColor", srtpText: "Disabled", srtpColor: "borderColor" },
                { tag: "dark theme, TLS", dark: true, transport: "TLS", policy: "optional",
                  transportText: "TLS", transportColor: "callGreen",
                  srtpText: "SDES (Optional)", srtpColor: "accentColor" },
                { tag: "empty transport", transport: "", policy: "",
                  transportText: "", transportColor: "borderColor", srtpText: "Disabled", srtpColor: "borderColor" },
                // The comparisons are exact.
                { tag: "lower-case transport", transport: "tls", policy: "Mandatory",
                  transportText: "tls", transportColor: "borderColor", srtpText: "Disabled", srtpColor: "borderColor" },
                { tag: "unknown values", transport: "WSS", policy: "sdes",
                  transportText: "WSS", transportColor: "borderColor", srtpText: "Disabled", srtpColor: "borderColor" }
            ]
        }

        function test_badges(data) {
            Theme.darkMode = data.dark === true
            SettingsController.fakeSet({ activeTransport: data.transport, activeSrtpPolicy: data.policy })
            const transport = part("transportBadge")
            const srtp = part("srtpBadge")
            compare(badgeText(transport).text, data.transportText)
            compare(transport.color, Theme[data.transportColor])
            compare(badgeText(srtp).text, data.srtpText)
            compare(srtp.color, Theme[data.srtpColor])
            // As wide as the text and a margin on either side (the layout
            // rounds to whole pixels).
            for (const badge of [transport, srtp]) {
                compare(badge.implicitWidth, badgeText(badge).implicitWidth + 2 * Theme.spacingMedium)
                tryVerify(() => Math.abs(badge.width - badge.implicitWidth) < 1, 5000, badge.objectName + " width")
                compare(badge.height, 28)
                compare(badgeText(badge).color, "#ffffff")
            }
            if (data.transportText === "")
                compare(transport.width, 24)
        }

        // In the 340-pixel window, beside the widest badges, each label is
        // shown whole (on two lines where it must) inside its 48-pixel row.
        function test_labelsShownWholeBesideWideBadges() {
            SettingsController.fakeSet({ activeTransport: "TLS", activeSrtpPolicy: "mandatory" })
            for (const name of ["transportRow", "srtpRow"]) {
                const row = part(name)
                const label = findChild(row, "rowLabel")
                verify(label, "no label in " + name)
                tryVerify(() => label.width > 0, 5000)
                verify(!label.truncated, label.text + " is cut short")
                verify(label.height <= row.height, label.text + " leaves its row")
            }
        }

        // A transport read from the settings file is shown as written.
        function test_transportShownAsPlainText() {
            const hostile = "<b>TLS</b><img src=\"http://127.0.0.1:9/x.png\">"
            SettingsController.fakeSet({ activeTransport: hostile })
            const text = badgeText(part("transportBadge"))
            compare(text.text, hostile)
            compare(text.textFormat, Text.PlainText)
            plainReference.font = text.font
            plainReference.text = hostile
            compare(text.implicitWidth, plainReference.implicitWidth)
        }

        function test_backButton() {
            mouseClick(part("securityBackButton"))
            compare(backSpy.count, 1)
            // The page calls no controller.
            compare(SettingsController.fakeCalls().length, 0)
            compare(SipController.fakeCalls().length, 0)
        }
    }
}
