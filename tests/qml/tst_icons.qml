import QtQuick
import QtTest

// Icons are SVG documents in data URIs: the SVG image plugin must be there to
// decode them, at the size asked for and in the colour written into them.
Item {
    width: 64
    height: 64

    Image {
        id: icon
        sourceSize.width: 24
        sourceSize.height: 24
    }

    TestCase {
        name: "Icons"
        when: windowShown

        function svgUri(fill) {
            var svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>"
                    + "<path fill='" + fill + "' d='M0 0h24v24H0z'/></svg>"
            return "data:image/svg+xml," + encodeURIComponent(svg)
        }

        function test_dataUriSvgDecodes() {
            icon.source = svgUri("#1976d2")
            tryCompare(icon, "status", Image.Ready)
            compare(icon.implicitWidth, 24)
            compare(icon.implicitHeight, 24)
            // The next frame shows it.
            tryVerify(function() { return Qt.colorEqual(grabImage(icon).pixel(12, 12), "#1976d2") }, 5000,
                      "the icon is not painted in its colour")
        }
    }
}
