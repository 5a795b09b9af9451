#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace orvane::updatestate
{
constexpr juce::int64 maxFileBytes = 64 * 1024; // four attributes: the longest manifest URL, escaped, stays well below

/** update.xml's element, when the bytes are shallow, valid UTF-8 XML laid out as the file is
    written; nothing otherwise. */
std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& bytes);

/** The "checked" time, or 0 unless it is a plain decimal small enough for the due arithmetic. */
juce::int64 checkedTime (const juce::XmlElement* state);
} // namespace orvane::updatestate
