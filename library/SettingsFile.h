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

/** The values of a settings text; nothing for any other form: the framework's binary and
    compressed property forms (which expand without bound), text that is not UTF-8, nesting its
    recursive reader could not survive, or XML whose root is not PROPERTIES. Values stored as
    elements are skipped; a key stored twice keeps its first place and its last value; only the
    newest maxPositions "pos:" keys are kept. */
std::optional<SettingsValues> read (const void* data, size_t size);

/** The text the framework's property file writes for these values. */
juce::String write (const SettingsValues& values);

/** Drops the oldest "pos:" keys (the first in order) beyond maxPositions. */
void keepNewestPositions (SettingsValues& values);
} // namespace settingsfile

} // namespace orvane
