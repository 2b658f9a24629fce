/*
 * Checks FindVdfValues, the line-by-line search for a key's values in Steam's text format, and
 * SteamLibraryFolders, which turns a libraryfolders text into folder paths. Only a line's first
 * two quoted strings count, as key and value. Keys match without case, while values stay as
 * written. A backslash keeps only the character after it, and a trailing one is kept. A value left
 * open counts only at the very end of the text, not before a line break.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shared/text.h"
#include "shared/vdf.h"

using namespace shared;  // the platform layer under test

namespace {

using Values = std::vector<std::wstring>;

// Builds the large input of the last case, a million lines of escaped quotes.
std::wstring Repeated(const std::wstring& text, size_t times) {
  std::wstring out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

// The escape case shows that "\n" yields a plain n: an escape keeps the next character and never
// stands for a control character.
TEST(FindVdfValues, ScansLineByLineWithSteamsQuotingRules) {
  struct Case {
    const char* what;
    std::wstring text, key;
    Values values;
  } cases[] = {
      {"nested keys at any depth", L"\"users\"\n{\n\t\"1\"\n\t{\n\t\t\"AccountName\"\t\t\"alice\"\n\t}\n\t\"2\"\n\t{\n"
                                   L"\t\t\"AccountName\"\t\t\"bob\"\n\t}\n}\n",
       L"accountname", {L"alice", L"bob"}},
      {"key compared without case", L"\"InstallDir\" \"Velmora\"", L"installdir", {L"Velmora"}},
      {"value kept as written", L"\"path\" \"MiXeD Case\"", L"PATH", {L"MiXeD Case"}},
      {"key and value on two lines", L"\"installdir\"\n\"Velmora\"\n", L"installdir", {}},
      {"only the first two strings count", L"\"a\" \"b\" \"path\" \"x\"\n", L"path", {}},
      {"comments are not recognised", L"// \"path\" \"C:\\\\old\"\n", L"path", {L"C:\\old"}},
      {"unterminated value at the end", L"\"path\" \"D:\\\\Steam", L"path", {L"D:\\Steam"}},
      {"escapes", L"\"k\" \"a\\\"b\\\\c\\nd\"", L"k", {L"a\"b\\cnd"}},
      {"trailing backslash kept", L"\"k\" \"abc\\", L"k", {L"abc\\"}},
      {"empty value", L"\"AccountName\" \"\"", L"AccountName", {L""}},
      {"crlf lines", L"\"k\" \"1\"\r\n\"k\" \"2\"\r\n", L"k", {L"1", L"2"}},
      {"key not quoted", L"k \"1\"\n", L"k", {}},
      {"unterminated key swallows the line", L"\"k \"1\"\n\"k\" \"2\"", L"k", {L"2"}},
      {"value running onto the next line", L"\"k\" \"1\n2\"\n\"k\" \"3\"\n", L"k", {L"3"}},
      {"empty text", L"", L"k", {}},
      {"blank lines", L"\n\n\n", L"k", {}},
      // Regression: each line of escaped quotes read on to the end of the text, so a text of a
      // million of them took hours; now each line is read to its end only.
      {"lines of escaped quotes", L"\"k\" \"1\"\n" + Repeated(L"\\\"\n", 1000000) + L"\"k\" \"2\"", L"k", {L"1", L"2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Results are compared in order, so values come out in the order they appear in the text.
    EXPECT_EQ(FindVdfValues(c.text, c.key), c.values);
  }
}

TEST(SteamLibraryFolders, NormalizesEscapedAndForwardSlashPaths) {
  const std::wstring text =
      L"\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"D:\\\\SteamLibrary\"\n\t}\n"
      L"\t\"1\"\n\t{\n\t\t\"path\"\t\t\"E:/Games/Steam/\"\n\t}\n}\n";
  // Escaped backslashes are undone, forward slashes become backslashes and a trailing slash is
  // dropped: "E:/Games/Steam/" becomes E:\Games\Steam.
  EXPECT_EQ(SteamLibraryFolders(text), (Values{L"D:\\SteamLibrary", L"E:\\Games\\Steam"}));
}

}  // namespace
