import QtQuick
import QtTest
import OrbiVoiceQml 1.0
import "colors.js" as Colors

// The recent calls: the filter pills, the empty state, the row texts, the
// reloads, and the address a row calls back.
Item {
    id: host
    width: 340
    height: 560

    RecentsScreen {
        id: screen
        anchors.fill: parent
    }

    TestCase {
        name: "RecentsScreen"
        when: windowShown

        // The reload at creation, seen before any test resets the fake.
        property int refreshesAtCreation: -1

        readonly property var history: [
            { recordId: 3, remoteUri: "sip:alice@pbx.test", remoteDisplayName: "Alice", direction: "outgoing",
              startTime: new Date(2024, 2, 5, 14, 7), duration: 125, missed: false },
            { recordId: 2, remoteUri: "\"Bob\" <sip:bob@pbx.test>;tag=a1", remoteDisplayName: "",
              direction: "incoming", startTime: new Date(2024, 2, 4, 9, 30), duration: 45, missed: false },
            { recordId: 1, remoteUri: "sip:carol@pbx.test", remoteDisplayName: "", direction: "incoming",
              startTime: new Date(2024, 11, 24, 0, 5), duration: 0, missed: true }
        ]

        function initTestCase() {
            refreshesAtCreation = CallHistoryModel.fakeCallCount("refresh")
        }

        function init() {
            CallHistoryModel.fakeReset()
            CallController.fakeReset()
            screen.currentFilter = 0
            screen.visible = true
            mouseMove(host, host.width - 1, host.height - 1)
        }

        function part(name, parent) {
            const found = findChild(parent || screen, name)
            verify(found, "no " + name)
            return found
        }

        function row(index) {
            return part("recentsRow_" + index)
        }

        function click(item) {
            mouseMove(item)
            mouseClick(item)
        }

        function shownRows() {
            const shown = []
            for (let i = 0; i < CallHistoryModel.rowCount(); ++i) {
                const r = row(i)
                if (r.visible && r.height > 0)
                    shown.push(i)
            }
            return shown
        }

        // Rows shown and the empty state's second line per filter; null when
        // the empty state is hidden.
        function test_filter_data() {
            return [
                { tag: "all", filter: "all", value: 0, shown: [0, 1, 2], empty: null },
                { tag: "missed", filter: "missed", value: 1, shown: [2], empty: null },
                { tag: "incoming, missed included", filter: "incoming", value: 2, shown: [1, 2], empty: null },
                { tag: "outgoing", filter: "outgoing", value: 3, shown: [0], empty: null }
            ]
        }

        function test_filter(data) {
            CallHistoryModel.fakeRows = history
            click(part("recentsFilter_" + data.filter))
            compare(screen.currentFilter, data.value)
            compare(shownRows(), data.shown)
            compare(part("recentsEmptyState").visible, false)
        }

        function test_emptyState_data() {
            return [
                { tag: "all", filter: "all", text: "Your call history will appear here" },
                { tag: "missed", filter: "missed", text: "No missed calls" },
                { tag: "incoming", filter: "incoming", text: "No incoming calls" },
                { tag: "outgoing", filter: "outgoing", text: "No outgoing calls" }
            ]
        }

        function test_emptyState(data) {
            click(part("recentsFilter_" + data.filter))
            verify(part("recentsEmptyState").visible)
            compare(part("recentsEmptyTitle").text, "No calls")
            compare(part("recentsEmptyText").text, data.text)
        }

        function test_filterWithoutMatchesKeepsTheRowsInPlace() {
            CallHistoryModel.fakeRows = [history[0], history[0]]
            click(part("recentsFilter_missed"))
            compare(shownRows(), [])
            verify(part("recentsEmptyState").visible)
            compare(part("recentsEmptyText").text, "No missed calls")
            click(part("recentsFilter_all"))
            compare(shownRows(), [0, 1])
            verify(!part("recentsEmptyState").visible)
            // A reload applies the current filter to the new rows.
            click(part("recentsFilter_incoming"))
            CallHistoryModel.fakeRows = history
            compare(shownRows(), [1, 2])
            verify(!part("recentsEmptyState").visible)
        }

        // A reload that leaves no record brings the empty state back.
        function test_reloadToNoRecordsShowsTheEmptyState() {
            CallHistoryModel.fakeRows = history
            verify(!part("recentsEmptyState").visible)
            CallHistoryModel.fakeRows = []
            verify(part("recentsEmptyState").visible)
            compare(part("recentsEmptyText").text, "Your call history will appear here")
        }

        function test_selectedPillLook() {
            const pill = part("recentsFilter_missed")
            click(pill)
            tryVerify(() => Colors.near(pill.color, Theme.primaryColor))
            const label = part("label", pill)
            verify(Colors.near(label.color, "#ffffff"))
            compare(label.font.weight, Font.DemiBold)
            const other = part("recentsFilter_all")
            verify(Colors.near(part("label", other).color, Theme.textSecondary))
        }

        function test_rowTexts_data() {
            return [
                { tag: "outgoing with a name", index: 0, name: "Alice", kind: "Outgoing", badge: "\u2197",
                  time: "Mar 5, 02:07 PM", duration: "2m 5s", tone: Theme.primaryColor, nameColour: Theme.textPrimary },
                { tag: "incoming without a name", index: 1, name: "\"Bob\" <sip:bob@pbx.test>;tag=a1", kind: "Incoming",
                  badge: "\u2199", time: "Mar 4, 09:30 AM", duration: "45s", tone: Theme.accentColor,
                  nameColour: Theme.textPrimary },
                { tag: "missed", index: 2, name: "sip:carol@pbx.test", kind: "Missed", badge: "X",
                  time: "Dec 24, 12:05 AM", duration: null, tone: Theme.dangerColor, nameColour: Theme.dangerColor }
            ]
        }

        function test_rowTexts(data) {
            CallHistoryModel.fakeRows = history
            const r = row(data.index)
            compare(part("recentsRowName", r).text, data.name)
            verify(Colors.near(part("recentsRowName", r).color, data.nameColour))
            compare(part("recentsRowKind", r).text, data.kind)
            compare(part("recentsRowBadge", r).text, data.badge)
            verify(Colors.near(part("recentsRowBadge", r).color, data.tone))
            compare(part("recentsRowTime", r).text, data.time)
            compare(part("recentsRowDuration", r).visible, data.duration !== null)
            if (data.duration !== null)
                compare(part("recentsRowDuration", r).text, data.duration)
        }

        function test_durationText_data() {
            return [
                { tag: "45", seconds: 45, text: "45s" },
                { tag: "60", seconds: 60, text: "1m 0s" },
                { tag: "125", seconds: 125, text: "2m 5s" },
                { tag: "hours not split off", seconds: 3725, text: "62m 5s" }
            ]
        }

        function test_durationText(data) {
            compare(screen.durationText(data.seconds), data.text)
        }

        // Every row calls back with an audio call; an incoming row dials the
        // caller's address from the From header, not the printed header.
        function test_rowClickCallsBack_data() {
            return [
                { tag: "outgoing", index: 0, target: "sip:alice@pbx.test" },
                { tag: "incoming", index: 1, target: "sip:bob@pbx.test" },
                { tag: "missed", index: 2, target: "sip:carol@pbx.test" }
            ]
        }

        function test_rowClickCallsBack(data) {
            CallHistoryModel.fakeRows = history
            click(part("recentsRowArea", row(data.index)))
            compare(CallController.fakeCalls(), [{ method: "makeCall", args: [data.target] }])
        }

        function test_callBackTarget_data() {
            return [
                { tag: "From with name and tag", uri: "\"Bob\" <sip:bob@host>;tag=x", direction: "incoming",
                  target: "sip:bob@host" },
                { tag: "From without name", uri: "<sip:bob@10.0.0.5:5070;transport=tcp>;tag=x", direction: "incoming",
                  target: "sip:bob@10.0.0.5:5070;transport=tcp" },
                { tag: "unquoted name", uri: "Bob Smith <sips:bob@host>", direction: "incoming", target: "sips:bob@host" },
                { tag: "brackets inside the quoted name", uri: "\"Eve <sip:x@evil>\" <sip:eve@host>;tag=1",
                  direction: "incoming", target: "sip:eve@host" },
                { tag: "escaped quote in the name", uri: "\"A \\\"B\\\" <c>\" <sip:ab@host>", direction: "incoming",
                  target: "sip:ab@host" },
                { tag: "bare URI with tag", uri: "sip:bob@host;tag=x", direction: "incoming", target: "sip:bob@host" },
                { tag: "bare URI", uri: " sip:bob@host ", direction: "incoming", target: "sip:bob@host" },
                { tag: "outgoing kept as placed", uri: "sip:bob@host;transport=tcp", direction: "outgoing",
                  target: "sip:bob@host;transport=tcp" }
            ]
        }

        function test_callBackTarget(data) {
            compare(screen.callBackTarget(data.uri, data.direction), data.target)
        }

        function test_reloads() {
            compare(refreshesAtCreation, 1)
            screen.visible = false
            compare(CallHistoryModel.fakeCallCount("refresh"), 0)
            // A call that ends reloads also while the screen is hidden.
            CallController.callEnded()
            compare(CallHistoryModel.fakeCallCount("refresh"), 1)
            screen.visible = true
            compare(CallHistoryModel.fakeCallCount("refresh"), 2)
        }
    }
}
