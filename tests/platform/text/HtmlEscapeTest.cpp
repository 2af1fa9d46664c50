/*
 * Checks that html::escape turns the five markup characters into references, leaves all other
 * text, non-ASCII included, untouched, and maps empty to empty.
 */
#include "platform/text/HtmlEscape.h"

#include <gtest/gtest.h>

namespace {

TEST(HtmlEscapeTest, MarkupCharactersBecomeReferencesAndTheRestStays) {
  EXPECT_EQ(platform::html::escape("<a href=\"x\">Tom & Jerry's</a>"),
            "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;");
  EXPECT_EQ(platform::html::escape("维墨 &amp;"), "维墨 &amp;amp;") << "already escaped text is escaped again";
  EXPECT_EQ(platform::html::escape(""), "");
}

}  // namespace
