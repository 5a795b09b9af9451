/*
 * Checks the panel's background texture against a slow, separate computation of the same picture.
 * referenceLevels draws noise, blurs it at three widths with naiveBlur, mixes and normalises the
 * result and adds the lighting; channel then turns a level into a colour value. The noise sequence
 * and the order in which it is drawn have to agree with the texture's own, or no pixel would
 * match. The row blur is also tested alone, on a small table.
 */
#include "ui/PanelTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace
{
/** The mean of the 2 radius + 1 values round each entry of a row, wrapping. */
std::vector<float> naiveBlur (const std::vector<float>& source, int width, int rows, int radius)
{
    std::vector<float> out (source.size());
    for (int row = 0; row < rows; ++row)
        for (int j = 0; j < width; ++j)
        {
            double sum = 0.0;
            // The double remainder brings negative positions back into the row, since C++ keeps
            // the sign: with width 5, position -7 gives -2, then 3, then 3.
            for (int k = -radius; k <= radius; ++k)
                sum += source[static_cast<size_t> (row * width + ((j + k) % width + width) % width)];
            out[static_cast<size_t> (row * width + j)] = static_cast<float> (sum / (2 * radius + 1));
        }
    return out;
}

/** Noise in [-1, 1) from a 48-bit linear congruential generator, written out here independently. */
struct Noise
{
    std::uint64_t state;
    float next()
    {
        state = (state * 25214903917ull + 11) & 0xFFFFFFFFFFFFull;
        // Uses the upper 32 of the 48 bits. Values close to 2^32 round up to it as a float and
        // would give exactly 1, so they are pulled back to the largest float below 1.
        auto value = static_cast<float> (static_cast<std::uint32_t> (state >> 16)) / 4294967296.0f;
        if (value >= 1.0f)
            value = 0.99999988f;
        return value * 2.0f - 1.0f;
    }
};

/** The texture's level at every pixel, computed the long way. */
std::vector<float> referenceLevels (float s, int width, int height)
{
    const auto count = static_cast<size_t> (width * height);
    // One generator serves both loops: first a value for each pixel, row by row, then one for each
    // row. Swapping them would change the whole picture.
    Noise noise { 1 };
    std::vector<float> fine (count);
    for (auto& v : fine)
        v = noise.next();
    // At scale 0.25 the radius 27.5 is rounded away from zero to 28.
    const auto wide = naiveBlur (fine, width, height, (int) std::lround (110 * s));
    const auto middle = naiveBlur (fine, width, height, (int) std::lround (20 * s));
    const auto narrow = naiveBlur (fine, width, height, (int) std::lround (4 * s));
    std::vector<float> rowNoise (static_cast<size_t> (height));
    for (auto& v : rowNoise)
        v = noise.next();

    std::vector<float> v (count);
    double sum = 0, squares = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // Dividing the index by the width gives the row, so the rowNoise term is the same along a
        // whole row.
        v[i] = middle[i] * 2.2f * 6.0f + wide[i] * 9.0f * 14.0f + narrow[i] * 0.6f * 2.5f
               + rowNoise[i / static_cast<size_t> (width)] * 0.25f + fine[i] * 0.12f;
        sum += v[i];
        squares += static_cast<double> (v[i]) * v[i];
    }
    const auto mean = sum / static_cast<double> (count);
    // The floor of 1e-9 keeps the square root valid and the later division finite when the values
    // hardly vary.
    const auto deviation = std::sqrt (std::max (squares / static_cast<double> (count) - mean * mean, 1e-9));

    std::vector<float> level (count);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto i = static_cast<size_t> (y * width + x);
            // The spot is 1 at (250 s, 40 s) and fades outwards; lengths scale with s, so the
            // lighting keeps its shape at other scales.
            const auto spot = std::exp (
                -(std::pow (y - 40 * s, 2) / (67600 * s * s) + std::pow (x - 250 * s, 2) / (202500 * s * s)));
            const auto band = std::exp (-std::pow (x - 0.9 * y - 450 * s, 2) / (33800 * s * s));
            // Normalising gives a mean of 24 and a deviation of 5.5 before lighting; the last term
            // darkens towards the bottom by almost 8.
            level[i] = static_cast<float> ((1 + 0.16 * spot + 0.07 * band) * ((v[i] - mean) / deviation * 5.5 + 24)
                                           - static_cast<double> (y) / height * 8);
        }
    return level;
}

// The cast drops the fraction, so 24.9 becomes 24.
int channel (double value)
{
    return std::clamp (static_cast<int> (value), 0, 255);
}
} // namespace

TEST (PanelTexture, BlurRowsMatchesAWrapAroundMean)
{
    const std::vector<float> source { 0.5f, -1.0f, 0.25f, 0.75f, -0.5f, 1.0f, 0.0f, -0.25f, 0.9f, -0.9f };
    for (int radius : { 0, 1, 2, 7 }) // 7 wraps more than once round a row of 5
    {
        // Starts with the wrong size and a stray value, so blurRows has to resize and overwrite
        // its output.
        std::vector<float> blurred { 42.0f };
        ui::blurRows (source, blurred, 5, 2, radius);
        const auto expected = naiveBlur (source, 5, 2, radius);
        ASSERT_EQ (blurred.size(), source.size());
        for (size_t i = 0; i < source.size(); ++i)
            EXPECT_NEAR (blurred[i], expected[i], 1e-5f) << "radius " << radius << ", entry " << i;
    }
}

TEST (PanelTexture, IsTheSameOnEveryCallAndMatchesAReference)
{
    constexpr float s = 0.25f; // 235 x 175, blur radii 28, 5 and 1
    const auto image = ui::makePanelTexture (s);
    ASSERT_EQ (image.getFormat(), juce::Image::RGB);
    ASSERT_EQ (image.getWidth(), 235);
    ASSERT_EQ (image.getHeight(), 175);

    const auto again = ui::makePanelTexture (s);
    const auto level = referenceLevels (s, 235, 175);
    int offByOne = 0;

    for (int y = 0; y < 175; ++y)
        for (int x = 0; x < 235; ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            ASSERT_EQ (pixel, again.getPixelAt (x, y)) << x << "," << y;

            // Truncation can tip either way where the float sums differ in their last bits.
            const auto l = level[static_cast<size_t> (y * 235 + x)];
            // Blue is taken from the unrounded level: 24.5 gives grey 24 and blue 27.
            const auto expectedGrey = channel (l), expectedBlue = channel (l * 1.12);
            ASSERT_EQ (pixel.getRed(), pixel.getGreen());
            ASSERT_NEAR (pixel.getRed(), expectedGrey, 1) << x << "," << y;
            ASSERT_NEAR (pixel.getBlue(), expectedBlue, 1) << x << "," << y;
            offByOne += pixel.getRed() != expectedGrey;
        }

    // Fewer than 411 of the 41125 pixels may be off by one, so a constant shift of one level
    // cannot hide in the tolerance above.
    EXPECT_LT (offByOne, 235 * 175 / 100);
}
