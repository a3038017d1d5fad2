.pragma library

// Icons of the calling screens: 24x24 SVG documents with one filled path,
// handed to an Image as a data URI. The fill is written into the document,
// so an icon that follows the theme is rebuilt from its colour binding.

var handset = "M6.6 2.2c.5-.3 1.1-.2 1.4.3l2.3 3.7c.3.4.2 1-.2 1.4L8.4 9.3c1.2 2.7 3.6 5.1 6.3 6.3"
        + "l1.7-1.7c.4-.4 1-.5 1.4-.2l3.7 2.3c.5.3.6.9.3 1.4l-1.6 2.6c-.5.8-1.5 1.2-2.4.9"
        + "C10.7 18.9 5.1 13.3 3.1 6.2c-.3-.9.1-1.9.9-2.4z"
var videoCamera = "M4 6h10a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H4a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2zm13 4.5l5-3.5v10l-5-3.5z"
var speechBubble = "M5 3h14a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H9l-5 4v-4.2A2 2 0 0 1 3 15V5a2 2 0 0 1 2-2z"
// A key shape pointing left with a cross cut out of it.
var backspace = "M8 4h12a2 2 0 0 1 2 2v12a2 2 0 0 1-2 2H8l-7-8zm3.4 4L10 9.4l2.6 2.6L10 14.6l1.4 1.4"
        + "l2.6-2.6 2.6 2.6 1.4-1.4-2.6-2.6 2.6-2.6L16.6 8 14 10.6z"

// The colour's text form "#rrggbb": an SVG fill takes no alpha from QML's
// "#aarrggbb" form.
function hexColor(color) {
    if (typeof color === "string")
        return color
    function part(value) {
        var text = Math.round(value * 255).toString(16)
        return text.length < 2 ? "0" + text : text
    }
    return "#" + part(color.r) + part(color.g) + part(color.b)
}

function svgUri(path, color) {
    var svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>"
            + "<path fill-rule='evenodd' fill='" + hexColor(color) + "' d='" + path + "'/></svg>"
    return "data:image/svg+xml," + encodeURIComponent(svg)
}
