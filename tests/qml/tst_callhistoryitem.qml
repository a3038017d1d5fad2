import QtQuick
import QtQuick.Controls
import QtTest
import OrbiVoiceQml 1.0
import "colors.js" as Colors

// The call history row: start and duration texts, badge per direction, name,
// and the signals of clicks, right clicks, long presses and the menu.
Item {
    id: host
    width: 360
    height: 300

    CallHistoryItem {
        id: row
        width: host.width
    }

    SignalSpy { id: callBackSpy; target: row; signalName: "callBack" }
    SignalSpy { id: copySpy; target: row; signalName: "copyNumber" }
    SignalSpy { id: deleteSpy; target: row; signalName: "deleteEntry" }

    TestCase {
        name: "CallHistoryItem"
        when: windowShown

        readonly property int hour: 3600
        readonly property int day: 24 * 3600

        function init() {
            row.remoteUri = "sip:bob@pbx.test"
            row.remoteDisplayName = ""
            row.direction = "outgoing"
            row.startTime = 0
            row.duration = 0
            row.missed = false
            mouseMove(host, host.width - 1, host.height - 1)
            for (const spy of [callBackSpy, copySpy, deleteSpy])
                spy.clear()
        }

        function cleanup() {
            menu().close()
            tryCompare(menu(), "visible", false)
        }

        function part(name) {
            const found = findChild(row, name)
            verify(found, "no " + name)
            return found
        }

        function menu() {
            return part("historyMenu")
        }

        function test_formatDuration_data() {
            return [
                { tag: "0", seconds: 0, text: "0s" },
                { tag: "45", seconds: 45, text: "45s" },
                { tag: "59", seconds: 59, text: "59s" },
                { tag: "60", seconds: 60, text: "1m 0s" },
                { tag: "75", seconds: 75, text: "1m 15s" },
                { tag: "3599", seconds: 3599, text: "59m 59s" },
                { tag: "3600", seconds: 3600, text: "1h 0m" },
                { tag: "3725", seconds: 3725, text: "1h 2m" },
                { tag: "a day and more", seconds: 90061, text: "25h 1m" }
            ]
        }

        function test_formatDuration(data) {
            compare(row.formatDuration(data.seconds), data.text)
        }

        // Age of the start in seconds before now (negative: in the future),
        // and the pattern of the default locale it is shown with. Whole
        // 24-hour periods count, not calendar days.
        function test_formatTime_data() {
            return [
                { tag: "a minute ago", age: 60, prefix: "", pattern: "HH:mm" },
                { tag: "23h 59m ago", age: 23 * hour + 59 * 60, prefix: "", pattern: "HH:mm" },
                { tag: "exactly 24h ago", age: day, prefix: "Yesterday ", pattern: "HH:mm" },
                { tag: "47h ago", age: 47 * hour, prefix: "Yesterday ", pattern: "HH:mm" },
                { tag: "3 days ago", age: 3 * day, prefix: "", pattern: "ddd HH:mm" },
                { tag: "6 days 23h ago", age: 7 * day - hour, prefix: "", pattern: "ddd HH:mm" },
                { tag: "7 days ago", age: 7 * day, prefix: "", pattern: "MMM d" },
                { tag: "400 days ago", age: 400 * day, prefix: "", pattern: "MMM d" },
                { tag: "an hour ahead", age: -hour, prefix: "", pattern: "ddd HH:mm" }
            ]
        }

        function test_formatTime(data) {
            const start = Math.floor(Date.now() / 1000) - data.age
            row.startTime = start
            const expected = data.prefix + new Date(start * 1000).toLocaleString(Qt.locale(), data.pattern)
            compare(part("historyTime").text, expected)
        }

        function test_noStartTime() {
            row.duration = 75
            compare(part("historyTime").text, "")
            verify(part("historyDuration").visible)
            compare(part("historyDuration").text, " - 1m 15s")
        }

        function test_durationShown_data() {
            return [
                { tag: "answered", duration: 75, missed: false, shown: true },
                { tag: "no duration", duration: 0, missed: false, shown: false },
                { tag: "missed with a duration", duration: 75, missed: true, shown: false }
            ]
        }

        function test_durationShown(data) {
            row.duration = data.duration
            row.missed = data.missed
            compare(part("historyDuration").visible, data.shown)
        }

        function test_badge_data() {
            return [
                { tag: "missed incoming", missed: true, direction: "incoming", text: "x", size: 11, tone: Theme.dangerColor },
                { tag: "incoming", missed: false, direction: "incoming", text: "IN", size: 9, tone: Theme.accentColor },
                { tag: "outgoing", missed: false, direction: "outgoing", text: "OUT", size: 9, tone: Theme.primaryColor },
                { tag: "empty direction", missed: false, direction: "", text: "OUT", size: 9, tone: Theme.primaryColor },
                { tag: "other text", missed: false, direction: "Incoming", text: "OUT", size: 9, tone: Theme.primaryColor }
            ]
        }

        function test_badge(data) {
            row.missed = data.missed
            row.direction = data.direction
            const badgeText = part("historyBadgeText")
            compare(badgeText.text, data.text)
            compare(badgeText.font.pixelSize, data.size)
            verify(badgeText.font.bold)
            verify(Colors.near(badgeText.color, data.tone))
            verify(Colors.near(part("historyBadge").color, Qt.rgba(data.tone.r, data.tone.g, data.tone.b, 0.1)))
            verify(Colors.near(part("historyName").color, data.missed ? Theme.dangerColor : Theme.textPrimary))
        }

        function test_names_data() {
            return [
                { tag: "display name", uri: "sip:bob@pbx.test", display: "Bob", name: "Bob", menu: "Call Bob" },
                { tag: "URI only", uri: "sip:bob@pbx.test", display: "", name: "sip:bob@pbx.test",
                  menu: "Call sip:bob@pbx.test" },
                { tag: "neither", uri: "", display: "", name: "Unknown", menu: "Call " }
            ]
        }

        function test_names(data) {
            row.remoteUri = data.uri
            row.remoteDisplayName = data.display
            compare(part("historyName").text, data.name)
            compare(findChild(menu(), "historyMenuCall").text, data.menu)
        }

        function test_leftClicks_data() {
            return [
                { tag: "row", item: "historyName" },
                { tag: "call-back button", item: "historyCallButton" }
            ]
        }

        function test_leftClicks(data) {
            const target = part(data.item)
            mouseMove(target)
            mouseClick(target)
            compare(callBackSpy.count, 1)
            verify(!menu().visible)
        }

        function test_rightClickOnTheRowOpensTheMenu() {
            const name = part("historyName")
            mouseMove(name)
            mouseClick(name, 5, 5, Qt.RightButton)
            tryCompare(menu(), "opened", true)
            compare(callBackSpy.count, 0)
        }

        function test_rightClickOnTheButtonDoesNothing() {
            const button = part("historyCallButton")
            mouseMove(button)
            mouseClick(button, button.width / 2, button.height / 2, Qt.RightButton)
            wait(0)
            verify(!menu().visible)
            compare(callBackSpy.count, 0)
        }

        function test_longPressOpensTheMenuAndItsReleaseIsNoClick() {
            const name = part("historyName")
            mouseMove(name)
            mousePress(name)
            tryCompare(menu(), "opened", true, 3000)
            mouseRelease(name)
            compare(callBackSpy.count, 0)
        }

        function test_menuEntries_data() {
            return [
                { tag: "call", entry: "historyMenuCall", spy: "callBack" },
                { tag: "copy", entry: "historyMenuCopy", spy: "copyNumber" },
                { tag: "delete", entry: "historyMenuDelete", spy: "deleteEntry" }
            ]
        }

        function test_menuEntries(data) {
            const spies = { callBack: callBackSpy, copyNumber: copySpy, deleteEntry: deleteSpy }
            menu().popup(row, 10, 10)
            tryCompare(menu(), "opened", true)
            const entry = findChild(menu(), data.entry)
            mouseMove(entry)
            mouseClick(entry)
            for (const key in spies)
                compare(spies[key].count, key === data.spy ? 1 : 0, key)
            tryCompare(menu(), "visible", false)
        }
    }
}
