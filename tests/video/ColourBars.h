#pragma once

// What pjmedia's colour-bar camera ("Colorbar") shows, and checks on a picture
// of it: eight vertical bars of equal width, left to right white, yellow,
// cyan, green, magenta, red, blue and black.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace colourbars {

// The bars' Y, U and V values as the camera draws them, and the colour each
// becomes through VideoRenderer's full-range conversion.
inline QRgb expectedBar(int index)
{
    static const int yuv[8][3] = { { 235, 128, 128 }, { 210, 16, 146 }, { 170, 166, 16 }, { 145, 54, 34 },
                                   { 106, 202, 222 }, { 81, 90, 240 },  { 41, 240, 110 }, { 16, 128, 128 } };
    const int y = yuv[index][0];
    const double e = yuv[index][1] - 128;
    const double d = yuv[index][2] - 128;
    auto cut = [](double x) { return static_cast<int>(std::trunc(x)); };
    auto clamp = [](int x) { return std::min(255, std::max(0, x)); };
    return qRgb(clamp(y - cut(d * -1.402)), clamp(y + cut(d * -0.714) - cut(e * 0.344)), clamp(y - cut(e * -1.772)));
}

// Average colour of the 5 x 5 pixels around `centre`.
inline QRgb patch(const QImage& image, QPoint centre)
{
    int red = 0, green = 0, blue = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QRgb pixel = image.pixel(centre + QPoint(dx, dy));
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
        }
    return qRgb(red / 25, green / 25, blue / 25);
}

// Compares the middle of each bar of the picture lying at `picture` in
// `image` with its colour; video coding may move each channel by up to
// `tolerance`. Empty when all eight match, else what did not.
inline QString checkBars(const QImage& image, const QRect& picture, int tolerance)
{
    QString failures;
    for (int bar = 0; bar < 8; ++bar) {
        const QPoint centre(picture.left() + (2 * bar + 1) * picture.width() / 16, picture.center().y());
        const QRgb seen = patch(image, centre);
        const QRgb expected = expectedBar(bar);
        if (std::abs(qRed(seen) - qRed(expected)) > tolerance || std::abs(qGreen(seen) - qGreen(expected)) > tolerance
            || std::abs(qBlue(seen) - qBlue(expected)) > tolerance) {
            failures += QString("bar %1 at %2,%3 is %4, not %5; ")
                            .arg(bar)
                            .arg(centre.x())
                            .arg(centre.y())
                            .arg(QColor(seen).name(), QColor(expected).name());
        }
    }
    return failures;
}

// Every pixel of `area` in `image` must be `colour`. Empty when so, else the
// first that is not.
inline QString checkFilled(const QImage& image, const QRect& area, QRgb colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != (colour & 0xffffff))
                return QString("pixel %1,%2 is %3").arg(x).arg(y).arg(QColor(image.pixel(x, y)).name());
    return QString();
}

} // namespace colourbars
