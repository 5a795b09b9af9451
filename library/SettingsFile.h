#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <juce_core/juce_core.h>

namespace orvane
{

/** The settings' keys and their values as text, in file order. */
using SettingsValues = std::vector<std::pair<juce::String, juce::String>>;

/** The settings file's text: the framework's property-file XML, UTF-8,
    <PROPERTIES><VALUE name="key" val="value"/>...</PROPERTIES>. */
namespace settingsfile
{
/** Room for hundreds of favourites and a long-used file's "pos:" keys, read once and then pruned. */
constexpr juce::int64 maxBytes = 8 * 1024 * 1024;
constexpr int maxNesting = 8; // PROPERTIES, VALUE, and a value another program stored as XML
constexpr int maxPositions = 300;
const juce::String positionPrefix ("pos:");

/** The values of a settings text, read in time linear in its size; nothing for any other form:
    over maxBytes, the framework's binary and compressed property forms, damaged XML, nesting
    past maxNesting, a DOCTYPE, or a root that is not PROPERTIES. An empty text has no values.
    Bytes that are not UTF-8 read as U+FFFD, and the rest stays. Values stored as elements are
    skipped; a key stored twice keeps its first place and its last value; only the newest
    maxPositions "pos:" keys are kept. */
std::optional<SettingsValues> read (const void* data, size_t size);

/** The text the framework's property file writes for these values. */
juce::String write (const SettingsValues& values);

/** Drops the "pos:" keys used longest ago (the first in order) beyond maxPositions. */
void keepNewestPositions (SettingsValues& values);
} // namespace settingsfile

} // namespace orvane
