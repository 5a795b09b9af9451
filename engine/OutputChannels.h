#pragma once

namespace orvane
{

/** [0], [1]: left and right of "Mix"; [2 + i], [10 + i]: left and right of output i + 1.
    Any may be null (absent or disabled bus, a mono bus's right channel). */
struct OutputChannels
{
    static constexpr int count = 18;
    float* channels[count] {};

    float*& operator[] (int i) noexcept { return channels[i]; }
    float* operator[] (int i) const noexcept { return channels[i]; }
};

} // namespace orvane
