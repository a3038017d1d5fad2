import QtQuick
import QtTest
import OrbiVoiceQml 1.0

// The tab bar: tabs and their widths, the marker, the badges, clicks, and the
// theme's colours on the icons.
Item {
    id: host
    width: 340
    height: 52

    NavBar {
        id: bar
        anchors.fill: parent
    }

    SignalSpy {
        id: selected
        target: bar
        signalName: "tabSelected"
    }

    TestCase {
        name: "NavBar"
        when: windowShown

        function init() {
            bar.currentIndex = 0
            bar.missedCallCount = 0
            bar.unreadMessageCount = 0
            bar.chatEnabled = true
            Theme.darkMode = false
            selected.clear()
            // A test before may have hidden the Chat tab; under load the bar
            // lays its tabs out again only on a later frame.
            tryCompare(tab(4), "x", 4 * 68)
        }

        function tab(index) {
            const found = findChild(bar, "navTab" + index)
            verify(found, "no tab " + index)
            return found
        }

        function iconFill(index) {
            return decodeURIComponent(findChild(tab(index), "icon").source.toString()).match(/fill="(#[0-9a-f]{6})"/)[1]
        }

        function test_fiveEqualTabs() {
            for (let i = 0; i < 5; ++i) {
                compare(tab(i).visible, true)
                compare(tab(i).width, 68)
                compare(tab(i).height, 51)
            }
        }

        function test_iconsDecodeAtTheirSize() {
            for (let i = 0; i < 5; ++i) {
                const icon = findChild(tab(i), "icon")
                tryCompare(icon, "status", Image.Ready)
                compare(icon.implicitWidth, 24)
                compare(icon.implicitHeight, 24)
            }
        }

        function test_badge_data() {
            return [
                { tag: "none", count: 0, shown: false, text: "" },
                { tag: "negative", count: -3, shown: false, text: "" },
                { tag: "one", count: 1, shown: true, text: "1" },
                { tag: "99", count: 99, shown: true, text: "99" },
                { tag: "100", count: 100, shown: true, text: "99+" },
                { tag: "250", count: 250, shown: true, text: "99+" }
            ]
        }

        function test_badge(data) {
            bar.unreadMessageCount = data.count
            bar.missedCallCount = data.count
            for (const index of [2, 3]) {
                const badge = findChild(tab(index), "badge")
                compare(badge.visible, data.shown)
                if (data.shown) {
                    const label = findChild(tab(index), "badgeLabel")
                    compare(label.text, data.text)
                    compare(label.parent.height, 16)
                    compare(label.parent.width, label.implicitWidth + 10)
                    verify(Qt.colorEqual(label.parent.color, Theme.dangerColor))
                }
            }
            // The other tabs never show one.
            for (const index of [0, 1, 4])
                compare(findChild(tab(index), "badge").visible, false)
        }

        // Where the pill hangs over the icon, the pill is seen, not the icon:
        // its count stays readable.
        function test_badgeDrawnOverTheIcon() {
            bar.unreadMessageCount = 3
            const label = findChild(tab(3), "badgeLabel")
            const icon = findChild(tab(3), "icon")
            tryCompare(icon, "status", Image.Ready)
            const image = grabImage(bar)
            const pill = label.parent
            const centre = pill.mapToItem(bar, pill.width / 2, pill.height / 2)
            verify(icon.mapToItem(bar, 0, 0).y < centre.y, "the pill's middle lies over the icon")
            // A band across the pill's middle row: red pill or white count,
            // never the icon's grey.
            for (let dx = -4; dx <= 4; ++dx) {
                const seen = image.pixel(Math.round(centre.x + dx), Math.round(centre.y))
                verify(!Qt.colorEqual(seen, Theme.textSecondary), "icon colour at " + dx)
            }
        }

        function test_chatTabSwitchedOff() {
            bar.currentIndex = 3
            bar.chatEnabled = false
            compare(tab(3).visible, false)
            for (const index of [0, 1, 2, 4])
                compare(tab(index).width, 85)
            // No visible tab is marked while index 3 is selected.
            for (const index of [0, 1, 2, 4]) {
                tryCompare(findChild(tab(index), "marker"), "width", 0)
                compare(iconFill(index), String(Theme.textSecondary))
            }
            bar.chatEnabled = true
            compare(tab(3).visible, true)
            compare(tab(3).x, 3 * 68)
        }

        function test_marker_data() {
            return [
                { tag: "first", index: 0, marked: 0 },
                { tag: "last", index: 4, marked: 4 },
                { tag: "out of range", index: 7, marked: -1 },
                { tag: "negative", index: -1, marked: -1 }
            ]
        }

        function test_marker(data) {
            bar.currentIndex = data.index
            for (let i = 0; i < 5; ++i) {
                const marker = findChild(tab(i), "marker")
                tryCompare(marker, "width", i === data.marked ? 68 * 0.6 : 0)
                compare(marker.height, 3)
                compare(iconFill(i), String(i === data.marked ? Theme.primaryColor : Theme.textSecondary))
            }
        }

        function test_clickSelectsAndReports() {
            mouseClick(tab(2))
            compare(bar.currentIndex, 2)
            compare(selected.count, 1)
            compare(selected.signalArguments[0][0], 2)
            // The selected tab again: same index, reported again.
            mouseClick(tab(2))
            compare(bar.currentIndex, 2)
            compare(selected.count, 2)
            compare(selected.signalArguments[1][0], 2)
        }

        function test_writingTheIndexReportsNothing() {
            bar.currentIndex = 4
            compare(selected.count, 0)
        }

        function test_themeSwitchRecolours() {
            bar.currentIndex = 1
            bar.unreadMessageCount = 5
            const selectedFill = iconFill(1)
            Theme.darkMode = true
            verify(Qt.colorEqual(bar.color, "#0f3460"))
            compare(iconFill(0), "#95a5a6")
            compare(iconFill(1), selectedFill)
            verify(Qt.colorEqual(findChild(tab(3), "badgeLabel").parent.color, "#e74c3c"))
            Theme.darkMode = false
            verify(Qt.colorEqual(bar.color, "#ffffff"))
            compare(iconFill(0), "#7f8c8d")
        }
    }
}
