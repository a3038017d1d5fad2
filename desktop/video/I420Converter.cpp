#include "I420Converter.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define I420_CONVERTER_SSE2 1
#endif

namespace I420Converter {

namespace {

// Each product is cut toward zero before it is added, so one offset per
// chroma value and channel gives exactly the per-pixel arithmetic.
struct ChromaTables {
    int redFromV[256];
    int greenFromV[256];
    int greenFromU[256];
    int blueFromU[256];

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

// Pixels `from` to `width` - 1 of one row, one at a time; `u` and `v` point
// at the row's chroma.
void convertPixels(const uchar* y, const uchar* u, const uchar* v, qsizetype from, qsizetype width, uchar* out)
{
    const ChromaTables& t = tables();
    for (qsizetype j = from; j < width; ++j) {
        const int cb = u[j / 2];
        const int cr = v[j / 2];
        uchar* pixel = out + 4 * j;
        pixel[0] = clampToByte(y[j] + t.redFromV[cr]);
        pixel[1] = clampToByte(y[j] + t.greenFromV[cr] + t.greenFromU[cb]);
        pixel[2] = clampToByte(y[j] + t.blueFromU[cb]);
        pixel[3] = 255;
    }
}

#ifdef I420_CONVERTER_SSE2
// The coefficients' fractional parts in 16-bit fixed point, rounded up. With
// them, whole part x |c| + ((|c| x fraction) >> 16) is the product cut toward
// zero for every |c| up to 128, the products that are whole numbers included
// (0.344 x 125 = 43). The tests compare every chroma value with the formula.
constexpr uint16_t kFraction402 = 26346; // 0.402 x 65536 = 26345.47
constexpr uint16_t kFraction714 = 46793; // 0.714 x 65536 = 46792.70
constexpr uint16_t kFraction344 = 22545; // 0.344 x 65536 = 22544.38
constexpr uint16_t kFraction772 = 50594; // 0.772 x 65536 = 50593.79

// (whole + fraction) x c cut toward zero, for eight centred chroma values c.
inline __m128i timesTruncated(__m128i centred, bool whole, uint16_t fraction)
{
    const __m128i sign = _mm_srai_epi16(centred, 15);
    const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(centred, sign), sign);
    __m128i product = _mm_mulhi_epu16(magnitude, _mm_set1_epi16(static_cast<short>(fraction)));
    if (whole)
        product = _mm_add_epi16(product, magnitude);
    return _mm_sub_epi16(_mm_xor_si128(product, sign), sign);
}

// What a chroma sample adds to each channel, spread over its two pixels:
// low and high halves of sixteen pixels.
struct Offsets {
    __m128i red[2];
    __m128i green[2];
    __m128i blue[2];
};

inline void spread(__m128i shared, __m128i (&halves)[2])
{
    halves[0] = _mm_unpacklo_epi16(shared, shared);
    halves[1] = _mm_unpackhi_epi16(shared, shared);
}

// Offsets of eight chroma samples: R = Y + trunc(1.402 d),
// G = Y - trunc(0.714 d) - trunc(0.344 e), B = Y + trunc(1.772 e).
inline Offsets offsetsOf(const uchar* u, const uchar* v)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i middle = _mm_set1_epi16(128);
    const __m128i d = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v)), zero),
                                    middle);
    const __m128i e = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u)), zero),
                                    middle);
    Offsets offsets;
    spread(timesTruncated(d, true, kFraction402), offsets.red);
    spread(_mm_sub_epi16(zero,
                         _mm_add_epi16(timesTruncated(d, false, kFraction714), timesTruncated(e, false, kFraction344))),
           offsets.green);
    spread(timesTruncated(e, true, kFraction772), offsets.blue);
    return offsets;
}

// Sixteen pixels: luma widened to 16 bits plus the offsets; the saturating
// pack to bytes is the clamp to 0..255. Stored as RGBA.
inline void convertSixteen(const uchar* y, const Offsets& offsets, uchar* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
    const __m128i low = _mm_unpacklo_epi8(luma, zero);
    const __m128i high = _mm_unpackhi_epi8(luma, zero);
    auto channel = [&](const __m128i(&offset)[2]) {
        return _mm_packus_epi16(_mm_add_epi16(low, offset[0]), _mm_add_epi16(high, offset[1]));
    };
    const __m128i red = channel(offsets.red);
    const __m128i green = channel(offsets.green);
    const __m128i blue = channel(offsets.blue);
    const __m128i opaque = _mm_set1_epi8(static_cast<char>(0xff));

    const __m128i redGreenLow = _mm_unpacklo_epi8(red, green);
    const __m128i redGreenHigh = _mm_unpackhi_epi8(red, green);
    const __m128i blueAlphaLow = _mm_unpacklo_epi8(blue, opaque);
    const __m128i blueAlphaHigh = _mm_unpackhi_epi8(blue, opaque);
    __m128i* pixels = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(pixels, _mm_unpacklo_epi16(redGreenLow, blueAlphaLow));
    _mm_storeu_si128(pixels + 1, _mm_unpackhi_epi16(redGreenLow, blueAlphaLow));
    _mm_storeu_si128(pixels + 2, _mm_unpacklo_epi16(redGreenHigh, blueAlphaHigh));
    _mm_storeu_si128(pixels + 3, _mm_unpackhi_epi16(redGreenHigh, blueAlphaHigh));
}

// Sixteen pixels at a time of the rows that share one chroma row (`y1` is
// null for a last, unpaired row). Returns how many pixels of each it did.
qsizetype convertRowsSse2(const uchar* y0, const uchar* y1, const uchar* u, const uchar* v, qsizetype width,
                          uchar* out0, uchar* out1)
{
    qsizetype j = 0;
    for (; j + 16 <= width; j += 16) {
        const Offsets offsets = offsetsOf(u + j / 2, v + j / 2);
        convertSixteen(y0 + j, offsets, out0 + 4 * j);
        if (y1)
            convertSixteen(y1 + j, offsets, out1 + 4 * j);
    }
    return j;
}
#endif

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

    const qsizetype w = width;
    const qsizetype h = height;
    const uchar* yPlane = frame;
    const uchar* uPlane = frame + w * h;
    const uchar* vPlane = uPlane + (w / 2) * (h / 2);

    // Rows i and i + 1 (i even) read the same chroma, at (i / 2) * (w / 2).
    for (qsizetype i = 0; i < h; i += 2) {
        const uchar* u = uPlane + (i / 2) * (w / 2);
        const uchar* v = vPlane + (i / 2) * (w / 2);
        const uchar* y0 = yPlane + i * w;
        const uchar* y1 = i + 1 < h ? y0 + w : nullptr;
        uchar* out0 = image.scanLine(static_cast<int>(i));
        uchar* out1 = y1 ? image.scanLine(static_cast<int>(i + 1)) : nullptr;

        qsizetype done = 0;
#ifdef I420_CONVERTER_SSE2
        done = convertRowsSse2(y0, y1, u, v, w, out0, out1);
#endif
        convertPixels(y0, u, v, done, w, out0);
        if (y1)
            convertPixels(y1, u, v, done, w, out1);
    }
    return image;
}

} // namespace I420Converter
