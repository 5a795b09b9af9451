#include "plugin/NestingDepth.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string repeated (const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

bool exceeds (const std::string& xml, int maxDepth = 4)
{
    return orvane::exceedsNestingDepth (xml.data(), xml.size(), maxDepth);
}

TEST (NestingDepth, CountsOpenElementsOnly)
{
    EXPECT_FALSE (exceeds ("<?xml version=\"1.0\"?><r><a x=\"1\"/><a/><b><c></c></b><!-- <d><d><d><d><d> --></r>"));
    EXPECT_FALSE (exceeds (repeated ("<a>", 4) + repeated ("</a>", 4) + repeated ("<a>", 4)));
    EXPECT_TRUE (exceeds (repeated ("<a>", 5)));
    EXPECT_TRUE (exceeds (repeated ("<a >", 5)));
    EXPECT_FALSE (exceeds (repeated ("<a/>", 50)));
}

// Each text nests five levels deep in the framework's reader; a scan that misreads quotes,
// entities, comments or stray closing tags would count fewer.
TEST (NestingDepth, ReadsTagsAsTheFrameworkDoes)
{
    const std::string hiddenDepth[] = {
        repeated ("<a x=\"/>\">", 5),                               // a self-closing mark inside a value
        repeated ("<a x='\"/>'>", 5),                               // the other quote inside a value
        repeated ("<a x=\"</a>\">", 5),                             // a closing tag inside a value
        repeated ("<a x=\"&amp;/>\">", 5),                          // an entity before the mark
        "</a></a></a></a></a>" + repeated ("<a>", 5),               // closing tags before any opening one
        repeated ("<a x=\"&unknown\"/>;\">", 5),                    // the reader skips to the next ';'
        repeated ("<a x=\"&#x\"/>\">", 5),                          // a broken character reference
        repeated ("<a x <!-- /> -->=\"1\">", 5),                    // a comment inside a tag
        "<!DOCTYPE r [<!ENTITY e \"<a><a><a><a><a>\">]><r>&e;</r>", // an entity that expands into elements
        repeated ("<\xc3\xa9 x=\"</a>\">", 5),                      // a non-ASCII name
    };
    for (const auto& text : hiddenDepth)
        EXPECT_TRUE (exceeds (text)) << text;
}

TEST (NestingDepth, RefusesAProcessingInstructionInsideAnElement)
{
    EXPECT_TRUE (exceeds ("<r><?pi ?>text</r>")); // the framework's reader never returns from it
    EXPECT_TRUE (exceeds ("<r><a/><?pi ?></r>"));
    EXPECT_FALSE (exceeds ("<?xml version=\"1.0\"?>\r\n<?other ?><r/>"));
    // "<?>" and "<!-->" open sections that end at a later closer, so what follows is read.
    EXPECT_TRUE (exceeds ("<?><!-- ?><r><?pi ?>text</r> -->"));
    EXPECT_TRUE (exceeds ("<r><!--></r>--><?pi ?>text</r>"));
}
} // namespace
