/*
 * Checks the shared log. FormatLogPrefix builds the time and process id prefix. EscapeLogText and
 * LogValue turn control characters into visible escapes, and LogValue also cuts long values.
 * WriteLog appends UTF-8 lines ending in CR LF to the file at LogFilePath. The LogFile fixture
 * deletes that file around each of its tests. The last test runs two log_writer.exe processes at
 * once and checks that each writer's lines arrive whole and in order.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <regex>
#include <sstream>
#include <thread>

#include "shared/files.h"
#include "shared/handles.h"
#include "shared/log.h"
#include "shared/paths.h"
#include "shared/text.h"
#include "tests/support/scratch.h"

using namespace shared;  // the platform layer under test

namespace {

using testing_support::ReadBytes;

// SYSTEMTIME fields run year, month, day of week, day, hour, minute, second and milliseconds. The
// day of week and milliseconds never show in the prefix. Fields such as month 3 and minute 5 are
// padded to two digits, and the largest DWORD pid is printed in full.
TEST(FormatLogPrefix, Table) {
  struct Case {
    SYSTEMTIME time;
    DWORD pid;
    std::string prefix;
  } cases[] = {
      {{2026, 3, 3, 4, 9, 5, 7, 0}, 77, "2026-03-04 09:05:07 [77] "},
      {{1999, 12, 5, 31, 23, 59, 59, 999}, 4294967295u, "1999-12-31 23:59:59 [4294967295] "},
      {{2026, 1, 4, 1, 0, 0, 0, 0}, 0, "2026-01-01 00:00:00 [0] "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(FormatLogPrefix(c.time, c.pid), c.prefix);
  }
}

// Characters below a space, DEL, the C1 range and U+2028/U+2029 must all become visible escapes,
// so outside text can never start a new line or control a terminal. Backslashes and characters
// beyond 16 bits pass through unchanged.
TEST(EscapeLogText, ControlCharactersFromOutsideStayOnTheLine) {
  struct Case {
    std::wstring text;
    std::wstring escaped;
    const char* why;
  } cases[] = {
      {L"readying VelmoraAccount2", L"readying VelmoraAccount2", "an ordinary message stays"},
      {L"C:\\Users\\ann\\new folder", L"C:\\Users\\ann\\new folder", "backslashes of a path stay"},
      {L"Ren\u00E9 \u5929 \U0001F600", L"Ren\u00E9 \u5929 \U0001F600", "letters and pairs beyond 16 bits stay"},
      {L"a\r\nb", L"a\\r\\nb", "CR LF"},
      {L"a\nb\rc\td", L"a\\nb\\rc\\td", "each on its own"},
      {std::wstring(L"nul\0x", 5), L"nul\\x00x", "a NUL"},
      {L"esc\x1b[2J bell\x07", L"esc\\x1B[2J bell\\x07", "terminal escapes"},
      {L"del\x7f nel\x85 csi\x9b", L"del\\x7F nel\\x85 csi\\x9B", "DEL and the C1 controls"},
      {L"a\u2028b\u2029c", L"a\\u2028b\\u2029c", "Unicode line and paragraph separators"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeLogText(c.text), c.escaped) << c.why;

  // LogValue escapes its text and also caps it at 64 characters, adding "..." only when it cuts.
  EXPECT_EQ(LogValue(L"two\nlines"), L"two\\nlines");
  EXPECT_EQ(LogValue(std::wstring(64, L'x')), std::wstring(64, L'x')) << "64 characters are shown whole";
  EXPECT_EQ(LogValue(std::wstring(5000, L'x')), std::wstring(64, L'x') + L"...") << "a long value is cut";
  // With 63 x's followed by a surrogate pair, the 64th unit would be a lone high surrogate. The
  // cut therefore falls before the pair and keeps only 63 characters.
  EXPECT_EQ(LogValue(std::wstring(63, L'x') + L"\U0001F600"), std::wstring(63, L'x') + L"...")
      << "a letter of two halves is not cut in two";
  // The cut counts characters of the raw value, before escaping. 70 newlines are cut to 64, and
  // each then becomes the two characters \n, giving 128 plus the dots.
  EXPECT_EQ(LogValue(std::wstring(70, L'\n')), [] {
    std::wstring shown;
    for (int i = 0; i < 64; ++i) shown += L"\\n";
    return shown + L"...";
  }()) << "cut to 64 characters of the value, then escaped";
}

// Deleting the log before and after each test means the file holds only that test's lines.
class LogFile : public testing::Test {
 protected:
  void SetUp() override { DeleteFileW(LogFilePath().c_str()); }
  void TearDown() override { DeleteFileW(LogFilePath().c_str()); }
};

TEST_F(LogFile, AppendsPrefixedUtf8LinesWithCrLf) {
  // The log lives under the local application data folder, not the roaming one.
  EXPECT_EQ(LogFilePath(), JoinPath(KnownFolder(FOLDERID_LocalAppData), L"VelmoraDodududi\\VelmoraDodududi.log"));
  WriteLog(L"readying VelmoraAccount2");
  WriteLog(L"name Ren\u00E9 \u5929");
  // Regression: a line break in a message was written as is, so text from outside made up lines.
  WriteLog(L"first\r\n2026-01-01 00:00:00 [1] made up");
  const std::string bytes = ReadBytes(LogFilePath());
  const std::string pid = std::to_string(GetCurrentProcessId());
  // The regex must match the whole file: three prefixed lines, each ending in CR LF. The second
  // line is in UTF-8. The third holds the escaped CR and LF as literal backslash letters, so the
  // made-up prefix stays on the same line.
  const std::regex expected("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\[" + pid +
                            "\\] readying VelmoraAccount2\r\n"
                            "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\[" + pid +
                            "\\] name Ren\xC3\xA9 \xE5\xA4\xA9\r\n"
                            "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\[" + pid +
                            "\\] first\\\\r\\\\n2026-01-01 00:00:00 \\[1\\] made up\r\n");
  EXPECT_TRUE(std::regex_match(bytes, expected)) << bytes;
}

TEST_F(LogFile, LogFolderIsCreatedWhenMissing) {
  // RemoveDirectoryW only removes an empty folder. When it succeeds, WriteLog has to create the
  // folder again before it can append.
  RemoveDirectoryW(ParentFolder(LogFilePath()).c_str());
  WriteLog(L"x");
  EXPECT_TRUE(FileExists(LogFilePath()));
}

TEST_F(LogFile, LineIsLostWhenTheFileIsHeldWithoutSharing) {
  WriteLog(L"before");
  {
    // Share mode 0 makes WriteLog's open fail while this handle lives, and the line is dropped
    // instead of waited for.
    const UniqueFile held(CreateFileW(LogFilePath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(held.Get(), INVALID_HANDLE_VALUE);
    WriteLog(L"lost");  // no crash, no wait
  }
  // The held handle closed at the end of the block, so appending works again.
  WriteLog(L"after");
  const std::string bytes = ReadBytes(LogFilePath());
  EXPECT_EQ(bytes.find("lost"), std::string::npos);
  EXPECT_NE(bytes.find("after"), std::string::npos);
}

TEST_F(LogFile, TwoProcessesAppendingAtOnceKeepLinesWhole) {
  const std::wstring writer = Quote(JoinPath(testing_support::TestProgramFolder(), L"log_writer.exe"));
  constexpr int kLines = 300;
  // -1 stays when a writer's exit code never came back, so a failed launch cannot look like
  // success.
  long codes[2] = {-1, -1};
  std::thread a([&] { codes[0] = testing_support::RunAndWait(writer + L" A " + std::to_wstring(kLines)); });
  std::thread b([&] { codes[1] = testing_support::RunAndWait(writer + L" B " + std::to_wstring(kLines)); });
  a.join();
  b.join();
  ASSERT_EQ(codes[0], 0);
  ASSERT_EQ(codes[1], 0);

  std::istringstream lines(ReadBytes(LogFilePath()));
  // Each line must have the prefix, the writer's tag, its index and the 200 x's of padding.
  // getline splits on LF, so CR stays at each line's end. A torn or interleaved write breaks this
  // shape.
  const std::regex shape("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\[\\d+\\] writer ([AB]) line (\\d+) x{200}\r");
  int next[2] = {0, 0};
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << "[" << line.size() << "] " << line;
    const int who = m[1] == "A" ? 0 : 1;
    // One writer's lines must come as 0, 1, 2 and so on, so a gap in the indexes marks a lost
    // line.
    ASSERT_EQ(std::stoi(m[2]), next[who]++) << "a line of writer " << m[1] << " was lost";
  }
  // Exactly kLines lines, 300, must arrive from each writer.
  EXPECT_EQ(next[0], kLines);
  EXPECT_EQ(next[1], kLines);
}

}  // namespace
