/*
 * Rebuilds a JUCE binary state blob around edited XML text, inserting the nested elements straight
 * after the root's opening tag and writing a header for the new length.
 */
#include "support/NestedStateBlob.h"

#include <string>

namespace orvane::test
{
juce::MemoryBlock withNestedElements (const juce::MemoryBlock& stateBlob, int levels)
{
    constexpr size_t headerBytes = 8; // "VC2!", then the text length with its terminating zero
    const std::string text (static_cast<const char*> (stateBlob.getData()) + headerBytes);
    // Searching from the root's name skips the '>' of an XML declaration before it.
    const auto rootEnd = text.find ('>', text.find ("<OrvanePlayerState")) + 1;

    std::string nested;
    for (int i = 0; i < levels; ++i)
        nested += "<a>";
    for (int i = 0; i < levels; ++i)
        nested += "</a>";
    const auto result = text.substr (0, rootEnd) + nested + text.substr (rootEnd);

    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) result.size() + 1);
    out.write (result.data(), result.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace orvane::test
