/*
 * Builds a zip archive in one string: each entry's local header, name and bytes go to the output
 * while its central directory record grows in a second string, which is appended after the last
 * entry and followed by the end record that points to it. Both headers of an entry share the same
 * fields through PutCommonFields, and the CRC comes from a table built on the first call.
 */
#include "shared/zip_writer.h"

#include <array>
#include <limits>

namespace shared {

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint16_t kVersionNeeded = 20;  // 2.0: the oldest readers open stored entries
constexpr uint16_t kUtf8NamesFlag = 0x0800;
constexpr uint16_t kStoredMethod = 0;
constexpr uint64_t kMaxZip32 = std::numeric_limits<uint32_t>::max();

std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    // Each table entry is its byte run through eight shift-and-xor rounds of the reflected
    // polynomial, so Crc32 can take a whole byte per step.
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? 0xEDB88320u ^ (value >> 1) : value >> 1;
    table[i] = value;
  }
  return table;
}

// Zip's numbers are little-endian whatever the machine.
void Put16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, static_cast<uint16_t>(value & 0xFFFF));
  Put16(out, static_cast<uint16_t>(value >> 16));
}

// The fields that the local and the central header of one entry share, from "version needed".
void PutCommonFields(std::string& out, const ZipEntry& entry, uint32_t crc, uint16_t time, uint16_t date) {
  Put16(out, kVersionNeeded);
  Put16(out, kUtf8NamesFlag);
  Put16(out, kStoredMethod);
  Put16(out, time);
  Put16(out, date);
  Put32(out, crc);
  Put32(out, static_cast<uint32_t>(entry.bytes.size()));  // compressed size: stored as is
  Put32(out, static_cast<uint32_t>(entry.bytes.size()));
  Put16(out, static_cast<uint16_t>(entry.name.size()));
  Put16(out, 0);  // no extra field
}

}  // namespace

uint32_t Crc32(std::string_view bytes) {
  static const std::array<uint32_t, 256> table = MakeCrcTable();
  uint32_t crc = 0xFFFFFFFFu;
  // Reads "123456789" to the standard check value 0xCBF43926.
  for (const char c : bytes) crc = table[(crc ^ static_cast<unsigned char>(c)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

uint16_t DosTime(const ZipTime& time) {
  // Hour in the top five bits, minute in the next six, half the seconds in the low five: 13:45:31
  // gives (13<<11)|(45<<5)|15 = 28079.
  return static_cast<uint16_t>((time.hour << 11) | (time.minute << 5) | (time.second / 2));
}

uint16_t DosDate(const ZipTime& time) {
  // Years count from 1980 in the top seven bits, so earlier years become 0; month and day follow
  // in four and five bits.
  const int year = time.year < 1980 ? 0 : time.year - 1980;
  return static_cast<uint16_t>((year << 9) | (time.month << 5) | time.day);
}

std::string BuildZip(const std::vector<ZipEntry>& entries, const ZipTime& time) {
  if (entries.size() > std::numeric_limits<uint16_t>::max()) return {};
  const uint16_t dosTime = DosTime(time);
  const uint16_t dosDate = DosDate(time);
  std::string out;
  std::string central;
  for (const ZipEntry& entry : entries) {
    if (entry.name.empty() || entry.name.size() > std::numeric_limits<uint16_t>::max()) return {};
    // Checked before the entry is added, so its offset below still fits in 32 bits.
    if (entry.bytes.size() > kMaxZip32 || out.size() > kMaxZip32) return {};
    const uint32_t crc = Crc32(entry.bytes);
    const auto offset = static_cast<uint32_t>(out.size());
    Put32(out, kLocalHeaderSignature);
    PutCommonFields(out, entry, crc, dosTime, dosDate);
    out += entry.name;
    out += entry.bytes;

    Put32(central, kCentralHeaderSignature);
    Put16(central, kVersionNeeded);  // made by: MS-DOS attributes, version 2.0
    PutCommonFields(central, entry, crc, dosTime, dosDate);
    Put16(central, 0);  // no comment
    Put16(central, 0);  // disk 0
    Put16(central, 0);  // internal attributes
    Put32(central, 0);  // external attributes: an ordinary file
    Put32(central, offset);
    central += entry.name;
  }
  // The central directory's offset and size must both fit in the 32-bit fields of the end record.
  if (out.size() > kMaxZip32 || central.size() > kMaxZip32 || out.size() + central.size() > kMaxZip32) return {};
  const auto centralOffset = static_cast<uint32_t>(out.size());
  out += central;
  Put32(out, kEndSignature);
  Put16(out, 0);  // this disk
  Put16(out, 0);  // the disk with the central directory
  // Entry count on this disk and in total, the same for a single-disk archive.
  Put16(out, static_cast<uint16_t>(entries.size()));
  Put16(out, static_cast<uint16_t>(entries.size()));
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, centralOffset);
  Put16(out, 0);  // no archive comment
  return out;
}

}  // namespace shared
