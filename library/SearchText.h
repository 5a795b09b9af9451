#pragma once

#include <string>

#include <juce_core/juce_core.h>

namespace orvane
{

/** The form in which search compares a name or a query: case-folded for all of Unicode
    ("KLÄNGE" and "Klänge", "STRASSE" and "Straße" give one form) and canonically composed,
    so a name kept decomposed, as macOS keeps file names, matches the word typed composed.
    Unlike juce::String::toLowerCase it does not depend on the C library's locale. Any thread. */
juce::String searchForm (const juce::String& text);

/** The search form of NUL-ended UTF-8 text, appended to out with its NUL: names read from
    disks are ASCII and take no juce::String on the way. Any thread. */
void appendSearchForm (std::string& out, const char* utf8);

} // namespace orvane
