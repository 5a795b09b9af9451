#pragma once

#include <cstddef>

namespace orvane
{
/** True when XML text nests elements deeper than maxDepth, or holds something this scan cannot
    follow the framework's reader through (a declaration, an unknown entity, a non-ASCII or odd
    tag name, a processing instruction inside an element). The framework's reader recurses once per level, so deep text overflows the stack;
    this linear scan reads tags, quotes and entities as that reader does and refuses first. */
bool exceedsNestingDepth (const char* xml, size_t length, int maxDepth);
} // namespace orvane
