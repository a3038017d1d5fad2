import QtQuick
import QtTest
import OrbiVoiceQml 1.0
import "qrc:/qt/qml/OrbiVoiceQml/brand_config.js" as Brand

// The design tokens: light and dark values, what the dark mode leaves alone,
// and the brand colours taken from the brand script.
TestCase {
    name: "Theme"

    function cleanup() {
        Theme.darkMode = false
    }

    function test_colours_data() {
        return [
            { tag: "backgroundColor", light: "#f5f5f5", dark: "#1a1a2e" },
            { tag: "surfaceColor", light: "#ffffff", dark: "#16213e" },
            { tag: "textPrimary", light: "#2c3e50", dark: "#ecf0f1" },
            { tag: "textSecondary", light: "#7f8c8d", dark: "#95a5a6" },
            { tag: "borderColor", light: "#dcdde1", dark: "#2c3e50" },
            { tag: "navBarColor", light: "#ffffff", dark: "#0f3460" },
            { tag: "inputBackground", light: "#f8f9fa", dark: "#1a1a2e" },
            { tag: "shadowColor", light: "#00000020", dark: "#00000080" },
            { tag: "primaryColor", light: Brand.colorPrimary, dark: Brand.colorPrimary },
            { tag: "primaryVariant", light: Brand.colorPrimaryDark, dark: Brand.colorPrimaryDark },
            { tag: "accentColor", light: Brand.colorAccent, dark: Brand.colorAccent },
            { tag: "callGreen", light: Brand.colorCallGreen, dark: Brand.colorCallGreen },
            { tag: "callRed", light: Brand.colorCallRed, dark: Brand.colorCallRed },
            { tag: "dangerColor", light: "#e74c3c", dark: "#e74c3c" },
            { tag: "warningColor", light: "#f39c12", dark: "#f39c12" },
            { tag: "holdYellow", light: "#f1c40f", dark: "#f1c40f" }
        ]
    }

    function test_colours(data) {
        compare(Theme.darkMode, false, "light at start")
        verify(Qt.colorEqual(Theme[data.tag], data.light), Theme[data.tag] + " is not " + data.light)
        Theme.darkMode = true
        verify(Qt.colorEqual(Theme[data.tag], data.dark), Theme[data.tag] + " is not " + data.dark)
    }

    function test_brandColoursAreTheBrandScriptsOwn() {
        compare(Brand.colorPrimary, "#1976D2")
        compare(Brand.colorPrimaryDark, "#0D47A1")
        compare(Brand.colorAccent, "#FF9800")
        compare(Brand.colorCallGreen, "#27AE60")
        compare(Brand.colorCallRed, "#C0392B")
        compare(Brand.appName, "Telvanta")
        compare(Brand.version, "1.1.4")
        compare(Brand.regExpiry, 300)
    }

    function test_numbers_data() {
        return [
            { tag: "radiusSmall", value: 8 }, { tag: "radiusMedium", value: 12 },
            { tag: "radiusLarge", value: 16 }, { tag: "radiusRound", value: 100 },
            { tag: "fontSizeSmall", value: 11 }, { tag: "fontSizeMedium", value: 14 },
            { tag: "fontSizeLarge", value: 18 }, { tag: "fontSizeXLarge", value: 24 },
            { tag: "fontSizeHuge", value: 32 },
            { tag: "spacingTiny", value: 4 }, { tag: "spacingSmall", value: 8 },
            { tag: "spacingMedium", value: 12 }, { tag: "spacingLarge", value: 16 },
            { tag: "spacingXLarge", value: 24 },
            { tag: "iconSizeSmall", value: 16 }, { tag: "iconSizeMedium", value: 24 },
            { tag: "iconSizeLarge", value: 32 }, { tag: "iconSizeXLarge", value: 48 }
        ]
    }

    function test_numbers(data) {
        compare(Theme[data.tag], data.value)
        Theme.darkMode = true
        compare(Theme[data.tag], data.value)
    }

    // A binding that reads a token follows the switch at once, both ways.
    Rectangle {
        id: themed
        color: Theme.surfaceColor
        border.color: Theme.borderColor
    }

    function test_bindingsFollowTheSwitch() {
        verify(Qt.colorEqual(themed.color, "#ffffff"))
        Theme.darkMode = true
        verify(Qt.colorEqual(themed.color, "#16213e"))
        verify(Qt.colorEqual(themed.border.color, "#2c3e50"))
        Theme.darkMode = false
        verify(Qt.colorEqual(themed.color, "#ffffff"))
        verify(Qt.colorEqual(themed.border.color, "#dcdde1"))
    }
}
