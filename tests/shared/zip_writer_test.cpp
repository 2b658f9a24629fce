// The zip writer: CRC-32 and the MS-DOS time words against known values, and archives read back
// field by field the way an unzip tool reads them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/zip_writer.h"
#include "tests/support/zip_reader.h"

using namespace shared;  // the platform layer under test

namespace {

// Each case must give the exact 32-bit value, so any change to the polynomial, the bit order or
// the start and end inversion shows here.
TEST(Crc32, MatchesTheKnownCheckValues) {
  struct Case {
    std::string bytes;
    uint32_t crc;
    const char* why;
  };
  // The last case builds its string with an explicit length of 3; a char-pointer constructor would
  // stop at the NUL and test an empty string.
  const Case cases[] = {
      {"", 0x00000000u, "nothing: the start and end inversions cancel"},
      {"a", 0xE8B7BE43u, "one byte"},
      {"123456789", 0xCBF43926u, "the standard check value of CRC-32"},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u, "a longer text"},
      {std::string("\0\xff\x80", 3), 0x81DDA740u, "a NUL and bytes above 127 count as unsigned"},
  };
  for (const Case& c : cases) EXPECT_EQ(Crc32(c.bytes), c.crc) << c.why;
}

// The time word holds the hour in bits 11 and up, the minute in bits 5 to 10, and the seconds
// halved in bits 0 to 4. The date word holds the year minus 1980 in bits 9 and up, the month in
// bits 5 to 8, and the day in bits 0 to 4. For example, 59 seconds gives 59 / 2 = 29, so the
// stored time reads back as :58. The year 2026 gives 46, and 2107 gives 127, the largest 7-bit
// value.
TEST(DosTimeAndDate, PackTheFieldsAsZipStoresThem) {
  struct Case {
    ZipTime time;
    uint16_t dosTime;
    uint16_t dosDate;
    const char* why;
  };
  const Case cases[] = {
      {{1980, 1, 1, 0, 0, 0}, 0, 0x0021, "the first day zip can hold"},
      {{2026, 12, 14, 1, 31, 59}, (1 << 11) | (31 << 5) | 29, (46 << 9) | (12 << 5) | 14, "odd seconds go down"},
      {{2107, 12, 31, 23, 59, 58}, (23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31, "the last day"},
      {{1970, 6, 1, 12, 0, 0}, 12 << 11, (6 << 5) | 1, "a year before 1980 becomes 1980"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosTime(c.time), c.dosTime) << c.why;
    EXPECT_EQ(DosDate(c.time), c.dosDate) << c.why;
  }
}

// Every case is written at one fixed time and read back by the test reader. Names, bytes and their
// order must come back unchanged, and every entry must carry the UTF-8 name flag.
TEST(BuildZip, WritesArchivesThatReadBackWhole) {
  struct Case {
    std::vector<ZipEntry> entries;
    const char* why;
  };
  const Case cases[] = {
      {{}, "no entry: the end record alone"},
      {{{"a.txt", "hi"}}, "one small entry"},
      {{{"empty.txt", ""}, {"logs/x.txt", std::string(70000, 'x')}}, "an empty file and one above 64 KiB"},
      {{{"steam-logs/computer/console_log.txt", "line\r\n"}, {"contents.txt", "found\r\n"}},
       "names with folders, in the given order"},
      {{{"r\xc3\xa9sum\xc3\xa9.txt", std::string("\0\x01\xff", 3)}}, "a UTF-8 name and binary bytes"},
  };
  for (const Case& c : cases) {
    const std::string archive = BuildZip(c.entries, {2026, 12, 14, 1, 31, 0});
    const testing_zip::ReadZip read = testing_zip::ReadStoredZip(archive);
    // ASSERT leaves the whole test function, so once one case fails the later cases are not run.
    ASSERT_TRUE(read.ok) << c.why << ": " << read.problem;
    // Stops before the loop below could index past the entries that were read.
    ASSERT_EQ(read.entries.size(), c.entries.size()) << c.why;
    for (size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(read.entries[i].name, c.entries[i].name) << c.why;
      EXPECT_EQ(read.entries[i].bytes, c.entries[i].bytes) << c.why;
      // Without this flag unzip tools read the names in an old DOS code page.
      EXPECT_EQ(read.flags[i] & 0x0800, 0x0800) << c.why << ": names marked as UTF-8";
    }
  }
}

// The bytes of a one-entry archive, written out by hand from the format's description.
TEST(BuildZip, LaysOutOneEntryByteForByte) {
  // A fixed time keeps the expected bytes the same on every run, whatever the clock says.
  const std::string archive = BuildZip({{"a", "hi"}}, {1980, 1, 1, 0, 0, 0});
  const std::string crc = "\xac\x2a\x93\xd8";  // Crc32("hi") = 0xD8932AAC, little-endian
  // The pieces are built with explicit lengths because the literals contain NUL bytes.
  const std::string local = std::string("PK\x03\x04\x14\x00\x00\x08\x00\x00\x00\x00\x21\x00", 14) + crc +
                            std::string("\x02\x00\x00\x00\x02\x00\x00\x00\x01\x00\x00\x00", 12) + "a" + "hi";
  const std::string central = std::string("PK\x01\x02\x14\x00\x14\x00\x00\x08\x00\x00\x00\x00\x21\x00", 16) + crc +
                              std::string("\x02\x00\x00\x00\x02\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00"
                                          "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00",
                                          26) +
                              "a";
  const std::string end = std::string("PK\x05\x06\x00\x00\x00\x00\x01\x00\x01\x00", 12) +
                          std::string("\x2f\x00\x00\x00\x21\x00\x00\x00\x00\x00", 10);
  // Checking the CRC separately tells a wrong checksum apart from a wrong layout.
  EXPECT_EQ(Crc32("hi"), 0xD8932AACu);
  // Comparing the whole archive catches any difference in field order or padding.
  EXPECT_EQ(archive, local + central + end);
}

// An empty string is how BuildZip reports that it refuses the input. 65535 is the largest count a
// 16-bit field holds, so 65536 entries are refused and 65535 are written. The last check also
// shows that repeated names are accepted.
TEST(BuildZip, RefusesWhatZipCannotHoldWithoutItsExtensions) {
  EXPECT_EQ(BuildZip({{"", "x"}}, {}), "") << "an entry without a name";
  EXPECT_EQ(BuildZip(std::vector<ZipEntry>(65536, {"a", ""}), {}), "") << "more than 65535 entries";
  EXPECT_NE(BuildZip(std::vector<ZipEntry>(65535, {"a", ""}), {}), "") << "65535 entries still fit";
}

}  // namespace
