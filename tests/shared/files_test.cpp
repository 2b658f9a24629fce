/*
 * Checks the file helpers of the platform layer against real files in a scratch folder.
 * ReadTextFile and DecodeTextBytes must turn UTF-8, UTF-16 LE and ANSI bytes into the same wide
 * text. A missing, locked or folder path must read as empty, and reads of huge files stop near
 * kTextFileReadCap. WriteWholeFile, FileExists, FolderExists and CreateFolders are checked for
 * creating files and folders, truncating, and returning false on paths that cannot be written.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "shared/files.h"
#include "shared/handles.h"
#include "shared/text.h"
#include "tests/support/scratch.h"

using namespace shared;  // the platform layer under test

namespace {

using testing_support::ReadBytes;
using testing_support::ScratchFolder;
using testing_support::WriteBytes;

// Mixes quotes, a tab, CR LF, a Latin accented letter and a CJK letter, so every decoding path has
// to handle multi-byte UTF-8 and non-ASCII UTF-16 units.
const std::wstring kSample = L"\"AccountName\"\t\"Ren\u00E9 \u5929\"\r\nline two";

TEST(ReadTextFile, EncodingsGiveTheSameText) {
  ScratchFolder dir;
  const std::string utf8 = WideToUtf8(kSample);
  // Builds UTF-16 LE by hand: the FF FE mark, then each 16-bit wchar_t split low byte first, so
  // U+5929 gives 0x29 then 0x59.
  std::string utf16 = "\xFF\xFE";
  for (wchar_t c : kSample) {
    utf16.push_back(static_cast<char>(c & 0xFF));
    utf16.push_back(static_cast<char>(c >> 8));
  }
  // Each case gives the bytes written and the text that both the file read and the in-memory
  // decode must return. The short and mark-only cases show that a mark is stripped only when it is
  // complete, and that fewer than two bytes are never taken as UTF-16.
  struct Case {
    const char* what;
    std::string bytes;
    std::wstring text;
  } cases[] = {
      {"utf-8 with mark", "\xEF\xBB\xBF" + utf8, kSample},
      {"utf-8 without mark", utf8, kSample},
      {"utf-16 le with mark", utf16, kSample},
      {"utf-16 le odd last byte ignored", utf16 + "A", kSample},
      {"ansi code page", "Ren\xE9", L"Ren\u00E9"},
      {"empty file", "", L""},
      {"one byte", "a", L"a"},
      {"two bytes, not a mark", "ab", L"ab"},
      {"only the utf-16 mark", "\xFF\xFE", L""},
      {"only the utf-8 mark", "\xEF\xBB\xBF", L""},
      // A big-endian mark is not recognised: the bytes go through the UTF-8/ANSI path.
      {"big-endian mark", std::string("\xFE\xFF\0a", 4), Utf8ToWide(std::string("\xFE\xFF\0a", 4))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh name for each case keeps one case from reading the file left by another.
    const std::wstring path = dir / testing_support::UniqueName(L"f");
    ASSERT_TRUE(WriteBytes(path, c.bytes));
    EXPECT_EQ(ReadTextFile(path), c.text);
    // Both results must agree, so reading from a file and decoding bytes in memory treat the same
    // bytes alike.
    EXPECT_EQ(DecodeTextBytes(c.bytes), c.text);
  }
}

TEST(ReadTextFile, MissingFileOrFolderGivesEmpty) {
  ScratchFolder dir;
  EXPECT_EQ(ReadTextFile(dir / L"missing.txt"), L"");
  EXPECT_EQ(ReadTextFile(dir.Path()), L"");
}

TEST(ReadTextFile, ReadsFilesOthersHoldOpenForWriting) {
  ScratchFolder dir;
  const std::wstring path = dir / L"console_log.txt";
  // The writer shares read, write and delete, so the read succeeds only if ReadTextFile's own open
  // lets another writer stay open.
  UniqueFile writer(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_TRUE(writer);
  DWORD written = 0;
  WriteFile(writer.Get(), "held", 4, &written, nullptr);
  EXPECT_EQ(ReadTextFile(path), L"held");
}

TEST(ReadTextFile, LockedFileGivesEmpty) {
  ScratchFolder dir;
  const std::wstring path = dir / L"locked.txt";
  ASSERT_TRUE(WriteBytes(path, "secret"));
  // Share mode 0 refuses every other open, so ReadTextFile's open fails and it must return empty
  // text without throwing.
  UniqueFile exclusive(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(exclusive);
  EXPECT_EQ(ReadTextFile(path), L"");
}

TEST(ReadTextFile, StopsALittleAfterSixteenMegabytes) {
  ScratchFolder dir;
  const std::wstring path = dir / L"huge.txt";
  // At 20 MiB of 'a' the file is far over the cap. Each byte gives one character, so the bounds
  // allow at most 16384 characters past kTextFileReadCap and never the whole file.
  ASSERT_TRUE(WriteBytes(path, std::string(20 * 1024 * 1024, 'a')));
  const size_t length = ReadTextFile(path).size();
  EXPECT_GT(length, kTextFileReadCap);
  EXPECT_LE(length, kTextFileReadCap + 16384);
}

TEST(WriteWholeFile, CreatesTruncatesAndFails) {
  ScratchFolder dir;
  const std::wstring path = dir / L"out.bin";
  // Writing the longer text first shows that the file is truncated. Writing 'short' over 'longer
  // content' in place would leave 'shortr content'.
  EXPECT_TRUE(WriteWholeFile(path, "longer content"));
  EXPECT_TRUE(WriteWholeFile(path, "short"));
  EXPECT_EQ(ReadBytes(path), "short");
  // An empty write still leaves an existing file of zero length.
  EXPECT_TRUE(WriteWholeFile(path, ""));
  EXPECT_TRUE(FileExists(path));
  EXPECT_EQ(ReadBytes(path), "");
  EXPECT_FALSE(WriteWholeFile(dir / L"no\\such\\folder\\x.txt", "x"));
  EXPECT_FALSE(WriteWholeFile(dir.Path(), "x"));  // a folder
  // Opening without sharing makes WriteWholeFile's own open fail, so it must return false.
  UniqueFile held(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(WriteWholeFile(path, "x"));  // held without sharing
}

TEST(Folders, ExistsAndCreateAllLevels) {
  ScratchFolder dir;
  // All three levels are missing, and one CreateFolders call must make all of them.
  const std::wstring deep = dir / L"a\\b\\c";
  EXPECT_FALSE(FolderExists(deep));
  EXPECT_TRUE(CreateFolders(deep));
  EXPECT_TRUE(FolderExists(deep));
  EXPECT_FALSE(FileExists(deep));
  EXPECT_TRUE(CreateFolders(deep));  // existing counts as success
  const std::wstring file = dir / L"a\\file.txt";
  ASSERT_TRUE(WriteBytes(file, "x"));
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(FolderExists(file));
  // Creating a folder below a file must fail, because its parent is a file and not a folder.
  EXPECT_FALSE(CreateFolders(file + L"\\sub"));  // a file stands in the way
  EXPECT_FALSE(FileExists(dir / L"missing"));
}

}  // namespace
