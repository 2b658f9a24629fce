/*
 * Checks the text helpers the platform layer relies on. Conversion runs between UTF-8 and wide
 * strings, and bytes that are not valid UTF-8 are read through the ANSI code page instead. The
 * helpers also lower case, compare a prefix without regard to case, and wrap text in quotes.
 */
#include <gtest/gtest.h>

#include "shared/text.h"

using namespace shared;  // the platform layer under test

namespace {

TEST(Utf8ToWide, DecodesUtf8AndFallsBackToAnsi) {
  struct Case {
    const char* what;
    std::string bytes;
    std::wstring text;
  } cases[] = {
      {"empty", "", L""},
      {"ascii", "Steam", L"Steam"},
      {"accented utf-8", "Ren\xC3\xA9", L"Ren\u00E9"},
      {"cjk utf-8", "\xE5\xA4\xA9", L"\u5929"},
      // 0xE9 alone is not UTF-8; the prefix's ANSI code page (1252) reads it as e-acute.
      {"ansi fallback", "Ren\xE9", L"Ren\u00E9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf8ToWide(c.bytes), c.text);
  }
}

TEST(WideToUtf8, RoundTripsAndKeepsEmpty) {
  EXPECT_EQ(WideToUtf8(L""), "");
  EXPECT_EQ(WideToUtf8(L"Ren\u00E9 \u5929"), "Ren\xC3\xA9 \xE5\xA4\xA9");
  // U+1F600 lies outside the 16-bit range, so it takes a surrogate pair in a Windows wstring and
  // four bytes in UTF-8. The round trip checks that both directions keep the pair together.
  EXPECT_EQ(Utf8ToWide(WideToUtf8(L"a\u00E9\u5929\U0001F600")), L"a\u00E9\u5929\U0001F600");
}

TEST(TextHelpers, LowerPrefixAndQuote) {
  // Only ASCII letters appear here, so this says nothing about lowering other scripts.
  EXPECT_EQ(ToLower(L"SteamWebHelper.EXE"), L"steamwebhelper.exe");
  struct Case {
    std::wstring text, prefix;
    bool expected;
  } cases[] = {
      {L"Sandbox:VelmoraAccount2:SDL_app", L"sandbox:velmoraaccount2:", true},
      {L"abc", L"ABC", true},
      {L"ab", L"abc", false},  // shorter than the prefix
      {L"abc", L"", true},
      {L"xbc", L"ab", false},
  };
  for (const Case& c : cases) {
    // Both strings are printed through WideToUtf8 so that a failure shows the actual case.
    SCOPED_TRACE(testing::Message() << "text=" << WideToUtf8(c.text) << " prefix=" << WideToUtf8(c.prefix));
    EXPECT_EQ(StartsWithNoCase(c.text, c.prefix), c.expected);
  }
  EXPECT_EQ(Quote(L"C:\\Program Files\\x.exe"), L"\"C:\\Program Files\\x.exe\"");
  EXPECT_EQ(Quote(L"a\"b"), L"\"a\"b\"");  // nothing inside is escaped
}

}  // namespace
