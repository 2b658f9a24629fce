#pragma once
// A zip archive built in memory from whole files, every entry stored as it is (method 0).
//
// Our own small writer rather than a compression library: the programs depend on nothing beyond
// the standard library and Windows, the archives it makes (the problem report) hold a few
// megabytes of text at most, and stored entries with their CRC-32 are what every unzip tool and
// Windows' own Explorer open. Pure: no file, no clock.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shared {

struct ZipEntry {
  std::string name;   // UTF-8, folders separated by "/"
  std::string bytes;  // the file's contents
};

// The local date and time written for every entry (zip keeps no time zone).
struct ZipTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// CRC-32 as zip uses it (reflected polynomial 0xEDB88320, start and end inverted).
uint32_t Crc32(std::string_view bytes);

// MS-DOS time and date words as zip stores them; years before 1980 become 1980, seconds are
// kept to the even second below.
uint16_t DosTime(const ZipTime& time);
uint16_t DosDate(const ZipTime& time);

// The whole archive; empty when it cannot be written without the 64-bit extensions (more than
// 65535 entries, or 4 GiB and more of data or offsets) or when an entry has no name.
std::string BuildZip(const std::vector<ZipEntry>& entries, const ZipTime& time);

}  // namespace shared
