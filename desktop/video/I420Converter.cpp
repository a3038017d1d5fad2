#include "I420Converter.h"

#include <algorithm>
#include <array>

namespace I420Converter {

namespace {

// Each product is cut toward zero before it is added, so a table per chroma
// value gives exactly the per-pixel arithmetic at a fraction of its cost.
struct ChromaTables {
    std::array<int, 256> redFromV {};
    std::array<int, 256> greenFromV {};
    std::array<int, 256> greenFromU {};
    std::array<int, 256> blueFromU {};

    ChromaTables()
    {
        for (int c = 0; c < 256; ++c) {
            const double centred = c - 128;
            redFromV[c] = -static_cast<int>(centred * -1.402);
            greenFromV[c] = static_cast<int>(centred * -0.714);
            greenFromU[c] = -static_cast<int>(centred * 0.344);
            blueFromU[c] = -static_cast<int>(centred * -1.772);
        }
    }
};

const ChromaTables& tables()
{
    static const ChromaTables instance;
    return instance;
}

inline uchar clampToByte(int value)
{
    return static_cast<uchar>(std::clamp(value, 0, 255));
}

} // namespace

qsizetype bytesRead(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    const qsizetype w = width;
    const qsizetype h = height;
    const qsizetype vPlane = w * h + (w / 2) * (h / 2);
    const qsizetype lastChroma = ((h - 1) / 2) * (w / 2) + (w - 1) / 2;
    return vPlane + lastChroma + 1;
}

QImage toRgba(const uchar* frame, int width, int height)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        return image;

    const ChromaTables& t = tables();
    const qsizetype w = width;
    const qsizetype h = height;
    const uchar* yPlane = frame;
    const uchar* uPlane = frame + w * h;
    const uchar* vPlane = uPlane + (w / 2) * (h / 2);

    for (qsizetype i = 0; i < h; ++i) {
        const uchar* yRow = yPlane + i * w;
        const uchar* uRow = uPlane + (i / 2) * (w / 2);
        const uchar* vRow = vPlane + (i / 2) * (w / 2);
        uchar* out = image.scanLine(static_cast<int>(i));
        for (qsizetype j = 0; j < w; ++j) {
            const int y = yRow[j];
            const int u = uRow[j / 2];
            const int v = vRow[j / 2];
            out[0] = clampToByte(y + t.redFromV[v]);
            out[1] = clampToByte(y + t.greenFromV[v] + t.greenFromU[u]);
            out[2] = clampToByte(y + t.blueFromU[u]);
            out[3] = 255;
            out += 4;
        }
    }
    return image;
}

} // namespace I420Converter
