import QtQuick
import QtTest
import OrbiVoiceQml 1.0
import "colors.js" as Colors

// The contact row: initials, avatar colour, presence dot, address line,
// star, and which signal a click gives where.
Item {
    id: host
    width: 360
    height: 60

    ContactItem {
        id: row
        width: host.width
    }

    SignalSpy { id: clickedSpy; target: row; signalName: "clicked" }
    SignalSpy { id: callSpy; target: row; signalName: "callClicked" }
    SignalSpy { id: videoSpy; target: row; signalName: "videoCallClicked" }
    SignalSpy { id: messageSpy; target: row; signalName: "messageClicked" }

    TestCase {
        name: "ContactItem"
        when: windowShown

        function init() {
            Theme.darkMode = false
            row.name = ""
            row.sipUri = ""
            row.phoneNumber = ""
            row.isFavorite = false
            row.presenceStatus = "unknown"
            for (const spy of [clickedSpy, callSpy, videoSpy, messageSpy])
                spy.clear()
        }

        function part(name) {
            const found = findChild(row, name)
            verify(found, "no " + name)
            return found
        }

        function test_initials_data() {
            return [
                { tag: "empty", name: "", initials: "?" },
                { tag: "one blank", name: " ", initials: "" },
                { tag: "one word", name: "ann", initials: "A" },
                { tag: "two words", name: "ann lee", initials: "AL" },
                { tag: "three words", name: "ann b lee", initials: "AL" },
                { tag: "two blanks between", name: "ann  lee", initials: "AL" },
                { tag: "leading blank", name: " ann", initials: "A" },
                { tag: "trailing blank", name: "ann ", initials: "A" },
                { tag: "case mapping to two letters", name: "\u00df", initials: "SS" }
            ]
        }

        function test_initials(data) {
            row.name = data.name
            compare(part("contactInitials").text, data.initials)
        }

        // Hues from the hash kept exact in double arithmetic; "abcdefg"
        // would give 116/360 with a hash wrapped to 32 bits at every step.
        function test_avatarColour_data() {
            return [
                { tag: "empty", name: "", hue: 0 },
                { tag: "one blank", name: " ", hue: 32 / 360 },
                { tag: "abc", name: "abc", hue: 234 / 360 },
                { tag: "abcdefg", name: "abcdefg", hue: 140 / 360 }
            ]
        }

        function test_avatarColour(data) {
            row.name = data.name
            compare(row.hueOf(data.name), data.hue)
            const avatar = part("contactAvatar")
            for (const [dark, lightness] of [[false, 0.62], [true, 0.35]]) {
                Theme.darkMode = dark
                verify(Colors.near(avatar.color, Qt.hsla(data.hue, 0.45, lightness, 1)),
                       "dark " + dark + ": " + avatar.color)
                fuzzyCompare(avatar.color.hslLightness, lightness, 0.01)
            }
        }

        function test_presence_data() {
            return [
                { tag: "unknown", status: "unknown", shown: false },
                { tag: "offline", status: "offline", shown: false },
                { tag: "online", status: "online", shown: true, color: Theme.accentColor },
                { tag: "away", status: "away", shown: true, color: Theme.warningColor },
                { tag: "busy", status: "busy", shown: true, color: Theme.dangerColor },
                { tag: "dnd", status: "dnd", shown: true, color: Theme.callRed },
                { tag: "empty", status: "", shown: true, color: Theme.textSecondary },
                { tag: "other text", status: "in a meeting", shown: true, color: Theme.textSecondary },
                { tag: "case-sensitive", status: "Offline", shown: true, color: Theme.textSecondary }
            ]
        }

        function test_presence(data) {
            row.presenceStatus = data.status
            const dot = part("presenceDot")
            compare(dot.visible, data.shown)
            if (data.shown)
                verify(Colors.near(dot.color, data.color))
        }

        function test_addressLine_data() {
            return [
                { tag: "SIP URI", sipUri: "sip:ann@pbx.test", phone: "+4930123", shown: "sip:ann@pbx.test" },
                { tag: "phone only", sipUri: "", phone: "+4930123", shown: "+4930123" },
                { tag: "neither", sipUri: "", phone: "", shown: "" }
            ]
        }

        function test_addressLine(data) {
            row.name = "Ann"
            row.sipUri = data.sipUri
            row.phoneNumber = data.phone
            compare(part("contactAddress").text, data.shown)
            compare(row.height, 60)
        }

        function test_starTakesRoomOnlyWhenShown() {
            row.name = "Ann"
            const nameText = part("contactName")
            const narrow = nameText.width
            row.isFavorite = true
            verify(part("favoriteStar").visible)
            compare(part("favoriteStar").text, "\u2605")
            tryVerify(() => nameText.width < narrow)
            row.isFavorite = false
            tryCompare(nameText, "width", narrow)
        }

        function test_actionIconsDecode() {
            for (const name of ["contactMessageButton", "contactCallButton", "contactVideoButton"])
                tryCompare(findChild(part(name), "icon"), "status", Image.Ready, 2000, name)
        }

        // Where a click lands and what it gives: [x from the right edge or
        // null for an item's centre, item name, expected signal or null].
        function test_click_data() {
            return [
                { tag: "message", item: "contactMessageButton", signal: "message" },
                { tag: "call", item: "contactCallButton", signal: "call" },
                { tag: "video", item: "contactVideoButton", signal: "video" },
                { tag: "avatar", item: "contactAvatar", signal: "clicked" },
                { tag: "name", item: "contactName", signal: "clicked" },
                { tag: "right margin", fromRight: 6, signal: null },
                { tag: "between buttons", fromRight: 16 + 30 + 1, signal: null }
            ]
        }

        function test_click(data) {
            const spies = { clicked: clickedSpy, call: callSpy, video: videoSpy, message: messageSpy }
            if (data.item) {
                const target = part(data.item)
                mouseMove(target)
                mouseClick(target)
            } else {
                mouseMove(row, row.width - data.fromRight, row.height / 2)
                mouseClick(row, row.width - data.fromRight, row.height / 2)
            }
            for (const key in spies)
                compare(spies[key].count, key === data.signal ? 1 : 0, key)
        }
    }
}
