import QtQuick
import QtQuick.Controls
import QtTest
import OrbiVoiceQml 1.0

// Names, URIs, contact fields and status texts come from the network or the
// store: markup in them is shown as its characters, never interpreted (an
// <img> would make the window fetch its URL).
Item {
    id: host
    width: 1200
    height: 900

    readonly property string hostile: "<img src=\"http://127.0.0.1:1/x\">"

    Column {
        width: host.width

        ContactItem {
            id: contactRow
            width: host.width
            name: host.hostile
            sipUri: host.hostile
        }
        CallHistoryItem {
            id: historyRow
            width: host.width
            remoteDisplayName: host.hostile
        }
        StatusBar {
            id: statusBar
            width: host.width
            height: 32
        }
        DialpadScreen {
            id: dialScreen
            width: 340
            height: 560
        }
    }

    RecentsScreen {
        id: recents
        x: 400
        width: 340
        height: 400
    }

    ContactsScreen {
        id: contacts
        x: 800
        width: 340
        height: 560
    }

    TextMetrics { id: metrics }

    TestCase {
        name: "PlainText"
        when: windowShown

        function initTestCase() {
            SipController.fakeSet({ registered: false, statusText: "Registration failed: 403 " + host.hostile })
            CallHistoryModel.fakeRows = [{ recordId: 1, remoteUri: "sip:x@pbx.test", remoteDisplayName: host.hostile,
                                           direction: "incoming", startTime: new Date(), duration: 3, missed: false }]
            findChild(contacts, "contactOptionsMenu").openFor(1, host.hostile, host.hostile, "", false)
        }

        function test_shownLiterally_data() {
            return [
                { tag: "contact name", owner: "contactRow", item: "contactName" },
                { tag: "contact address", owner: "contactRow", item: "contactAddress" },
                { tag: "history name", owner: "historyRow", item: "historyName" },
                { tag: "history menu entry", owner: "historyRow", item: "historyMenuCall", content: true },
                { tag: "status bar", owner: "statusBar", item: "statusText" },
                { tag: "dial banner", owner: "dialScreen", item: "registrationText" },
                { tag: "dial strip", owner: "dialScreen", item: "unregisteredText" },
                { tag: "recents row", owner: "recents", item: "recentsRowName" },
                { tag: "contact popup name", owner: "contacts", item: "contactOptionsName" },
                { tag: "contact popup URI", owner: "contacts", item: "contactOptionsUri" }
            ]
        }

        function test_shownLiterally(data) {
            const owners = { contactRow: contactRow, historyRow: historyRow, statusBar: statusBar,
                             dialScreen: dialScreen, recents: recents, contacts: contacts }
            let text = findChild(owners[data.owner], data.item)
            verify(text, "no " + data.item)
            if (data.content)
                text = text.contentItem
            verify(text.text.indexOf(host.hostile) >= 0, text.text)
            compare(text.textFormat, Text.PlainText)
            // Laid out as characters: as wide as the plain string.
            metrics.font = text.font
            metrics.text = text.text
            fuzzyCompare(text.implicitWidth - text.leftPadding - text.rightPadding, metrics.advanceWidth, 1)
        }
    }
}
