.pragma library

// Colours compared per channel within one step of 8 bits: a colour animation
// ends on its target only up to rounding, and a Text keeps its colour as 8-bit
// RGBA while Qt.rgba() is exact. Takes colours or their texts.
function near(actual, expected) {
    const a = Qt.tint(actual, "transparent")
    const e = Qt.tint(expected, "transparent")
    const step = 1.5 / 255
    return Math.abs(a.r - e.r) <= step && Math.abs(a.g - e.g) <= step
            && Math.abs(a.b - e.b) <= step && Math.abs(a.a - e.a) <= step
}
