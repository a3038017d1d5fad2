pragma Singleton
import QtQuick
import "../brand_config.js" as Brand

// The design tokens every QML file reads instead of literal values. The main
// window binds darkMode to the saved setting; the two-valued colours follow it
// through plain bindings, so a theme switch recreates nothing.
QtObject {
    property bool darkMode: false

    // Colours with a light and a dark value.
    readonly property color backgroundColor: darkMode ? "#1a1a2e" : "#f5f5f5"
    readonly property color surfaceColor: darkMode ? "#16213e" : "#ffffff"
    readonly property color textPrimary: darkMode ? "#ecf0f1" : "#2c3e50"
    readonly property color textSecondary: darkMode ? "#95a5a6" : "#7f8c8d"
    readonly property color borderColor: darkMode ? "#2c3e50" : "#dcdde1"
    readonly property color navBarColor: darkMode ? "#0f3460" : "#ffffff"
    readonly property color inputBackground: darkMode ? "#1a1a2e" : "#f8f9fa"
    readonly property color shadowColor: darkMode ? "#00000080" : "#00000020"

    // Brand colours, the same in both modes.
    readonly property color primaryColor: Brand.colorPrimary
    readonly property color primaryVariant: Brand.colorPrimaryDark
    readonly property color accentColor: Brand.colorAccent
    readonly property color callGreen: Brand.colorCallGreen
    readonly property color callRed: Brand.colorCallRed

    // Signal colours, the same in both modes.
    readonly property color dangerColor: "#e74c3c"
    readonly property color warningColor: "#f39c12"
    readonly property color holdYellow: "#f1c40f"

    // Corner radii.
    readonly property int radiusSmall: 8
    readonly property int radiusMedium: 12
    readonly property int radiusLarge: 16
    readonly property int radiusRound: 100

    // Font pixel sizes.
    readonly property int fontSizeSmall: 11
    readonly property int fontSizeMedium: 14
    readonly property int fontSizeLarge: 18
    readonly property int fontSizeXLarge: 24
    readonly property int fontSizeHuge: 32

    // Spacings and margins.
    readonly property int spacingTiny: 4
    readonly property int spacingSmall: 8
    readonly property int spacingMedium: 12
    readonly property int spacingLarge: 16
    readonly property int spacingXLarge: 24

    // Icon sizes.
    readonly property int iconSizeSmall: 16
    readonly property int iconSizeMedium: 24
    readonly property int iconSizeLarge: 32
    readonly property int iconSizeXLarge: 48

    // A theme colour at another opacity (hover and selection shades).
    function tint(color, alpha) {
        return Qt.rgba(color.r, color.g, color.b, alpha)
    }
}
