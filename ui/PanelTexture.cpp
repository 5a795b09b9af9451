/*
 * Paints the panel background from seeded noise. Each row of noise is box-blurred at three widths,
 * and the blurs are mixed with a little raw noise and one random offset per row. The mixture's
 * mean and deviation are gathered on the way, so a second pass can bring it to a fixed brightness
 * and contrast before adding a light spot, a diagonal band and a darkening towards the bottom.
 * Sizes are in design pixels and multiplied by the scale.
 */
#include "ui/PanelTexture.h"

#include <algorithm>
#include <cmath>

namespace ui
{
namespace
{
constexpr float designWidth = 940.0f;
constexpr float designHeight = 700.0f;
constexpr juce::int64 noiseSeed = 1;

// Blur radii of the wide, middle and narrow mottling layers, design pixels.
constexpr float wideRadius = 110.0f, middleRadius = 20.0f, narrowRadius = 4.0f;

// Also takes negative indices, for which C++'s % gives a result of zero or less: wrap (-3, 10) is
// 7. The width must not be 0.
int wrap (int index, int width)
{
    const auto wrapped = index % width;
    return wrapped < 0 ? wrapped + width : wrapped;
}

std::uint8_t channel (float value)
{
    return static_cast<std::uint8_t> (juce::jlimit (0, 255, static_cast<int> (value)));
}
} // namespace

// Keeps a running sum, so the cost per value does not grow with the radius. With radius 1 the row
// 3, 0, 0, 6 starts from 6 + 3 + 0 = 9 and gives 3; then 0 enters and 6 leaves, and the next value
// is 1. Source and destination must be different vectors, since source values are still read after
// their places in the destination are written.
void blurRows (const std::vector<float>& source, std::vector<float>& destination, int width, int rows, int radius)
{
    jassert (radius >= 0 && source.size() >= static_cast<size_t> (width) * static_cast<size_t> (std::max (rows, 0)));
    destination.resize (source.size());

    // Leaves before wrap() would divide by a zero width.
    if (width <= 0)
        return;

    const auto norm = 1.0 / (2 * radius + 1);

    for (int row = 0; row < rows; ++row)
    {
        const auto* in = source.data() + static_cast<size_t> (row) * static_cast<size_t> (width);
        auto* out = destination.data() + static_cast<size_t> (row) * static_cast<size_t> (width);

        double sum = 0.0;
        for (int k = -radius; k <= radius; ++k)
            sum += in[wrap (k, width)];

        // The window's entering and leaving indices step round the row without a division each.
        auto entering = wrap (radius + 1, width), leaving = wrap (-radius, width);

        for (int j = 0; j < width; ++j)
        {
            out[j] = static_cast<float> (sum * norm);
            sum += in[entering] - in[leaving];
            entering = entering + 1 == width ? 0 : entering + 1;
            leaving = leaving + 1 == width ? 0 : leaving + 1;
        }
    }
}

juce::Image makePanelTexture (float s)
{
    const auto width = juce::roundToInt (designWidth * s);
    const auto height = juce::roundToInt (designHeight * s);
    const auto count = static_cast<size_t> (width) * static_cast<size_t> (height);

    juce::Random random (noiseSeed);
    const auto nextNoise = [&random] { return random.nextFloat() * 2.0f - 1.0f; };

    // The order of the draws is part of the picture: filling rowNoise first would give both
    // buffers other numbers from the same seed.
    std::vector<float> fine (count);
    std::generate (fine.begin(), fine.end(), nextNoise);

    std::vector<float> rowNoise (static_cast<size_t> (height));
    std::generate (rowNoise.begin(), rowNoise.end(), nextNoise);

    // The blurs run along rows only, so each row is blurred on its own and its
    // mottling written over its noise: one full-size buffer instead of four.
    std::vector<float> row (static_cast<size_t> (width)), wide, middle, narrow;
    const auto wideBlur = juce::roundToInt (wideRadius * s);
    const auto middleBlur = juce::roundToInt (middleRadius * s);
    const auto narrowBlur = juce::roundToInt (narrowRadius * s);
    double sum = 0.0, sumOfSquares = 0.0;

    for (int y = 0; y < height; ++y)
    {
        auto* line = fine.data() + static_cast<size_t> (y) * static_cast<size_t> (width);
        // The raw row is copied out because its place in the buffer is overwritten below, while
        // the blurs and the mixture still need it.
        std::copy (line, line + width, row.begin());
        blurRows (row, wide, width, 1, wideBlur);
        blurRows (row, middle, width, 1, middleBlur);
        blurRows (row, narrow, width, 1, narrowBlur);

        for (size_t x = 0; x < row.size(); ++x)
        {
            // The wider a blur, the weaker its result, so the wide layer has the largest weight:
            // 126, against 13.2 for the middle and 1.5 for the narrow one. At scale 1 it averages
            // 221 values, which shrinks independent noise about fifteenfold.
            const auto v = middle[x] * 2.2f * 6.0f + wide[x] * 9.0f * 14.0f + narrow[x] * 0.6f * 2.5f
                           + rowNoise[static_cast<size_t> (y)] * 0.25f + row[x] * 0.12f;
            line[x] = v;
            sum += v;
            sumOfSquares += static_cast<double> (v) * v;
        }
    }

    const auto& mottle = fine;
    const auto mean = sum / static_cast<double> (count);
    // Variance is the mean square less the squared mean. The floor keeps rounding from putting a
    // negative number under the root and keeps the later division away from zero.
    const auto deviation = std::sqrt (std::max (sumOfSquares / static_cast<double> (count) - mean * mean, 1e-9));
    const auto meanF = static_cast<float> (mean), deviationF = static_cast<float> (deviation);

    // A broad light patch round design point (250, 40): the column factor of
    // its Gaussian, per column, as the row factor is per row.
    std::vector<float> spotColumn (static_cast<size_t> (width));
    for (int x = 0; x < width; ++x)
        spotColumn[static_cast<size_t> (x)] = std::exp (-juce::square (static_cast<float> (x) - 250.0f * s)
                                                        / (202500.0f * s * s));

    juce::Image image (juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        const auto fy = static_cast<float> (y);
        const auto spotRow = std::exp (-juce::square (fy - 40.0f * s) / (67600.0f * s * s));
        const auto darkening = fy / static_cast<float> (height) * 8.0f;
        const auto* mottleRow = mottle.data() + static_cast<size_t> (y) * static_cast<size_t> (width);
        auto* out = bitmap.getLinePointer (y);

        for (int x = 0; x < width; ++x)
        {
            const auto fx = static_cast<float> (x);
            const auto spot = spotRow * spotColumn[static_cast<size_t> (x)];
            // Brightest where fx = 0.9 fy + 450 s, for example at x 540 on row 100 at scale 1. The
            // exponent mixes x and y, so unlike the spot it cannot be split into a row and a
            // column factor.
            const auto band = std::exp (-juce::square (fx - 0.9f * fy - 450.0f * s)
                                        / (33800.0f * s * s)); // soft diagonal light band
            // The mottle is rescaled to mean 24 and deviation 5.5 before the light is applied. One
            // deviation above the mean, without light or darkening, is 29.5: red and green become
            // 29, and blue, 1.12 times as strong, 33.
            const auto level = (1.0f + 0.16f * spot + 0.07f * band)
                                   * ((mottleRow[x] - meanF) / deviationF * 5.5f + 24.0f)
                               - darkening;
            const auto grey = channel (level);
            reinterpret_cast<juce::PixelRGB*> (out + x * bitmap.pixelStride)
                ->setARGB (255, grey, grey, channel (level * 1.12f));
        }
    }

    return image;
}
} // namespace ui
