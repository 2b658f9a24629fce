/*
 * Parses a whole archive held in memory, starting from the fixed 22-byte end record at its very
 * end, which gives the entry count and where the central directory starts. Each central header is
 * read in turn, and its local header is found through the stored offset and compared against it.
 * The entry's data is then cut out and checked against its CRC-32. The first check that fails ends
 * the read with a ReadZip that carries only the problem. Otherwise the entries and their flags
 * come back in central-directory order.
 */
#include "tests/support/zip_reader.h"

using namespace shared;

namespace testing_zip {

namespace {

// Reads a little-endian value of `size` bytes by shifting in from the highest byte down, so the
// bytes 0x34 0x12 read with size 2 give 0x1234.
uint32_t Get(const std::string& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

ReadZip Fail(const std::string& problem) {
  ReadZip result;
  result.problem = problem;
  return result;
}

}  // namespace

ReadZip ReadStoredZip(const std::string& archive) {
  constexpr size_t kEndSize = 22;
  if (archive.size() < kEndSize) return Fail("shorter than the end record");
  const size_t end = archive.size() - kEndSize;
  if (Get(archive, end, 4) != 0x06054b50) return Fail("no end record at the end");
  const uint32_t count = Get(archive, end + 10, 2);
  if (Get(archive, end + 8, 2) != count) return Fail("entry counts differ");
  const uint32_t centralSize = Get(archive, end + 12, 4);
  size_t at = Get(archive, end + 16, 4);
  // With no archive comment allowed, the central directory must end exactly where the end record
  // begins.
  if (at + centralSize != end) return Fail("the central directory does not end at the end record");
  ReadZip result;
  for (uint32_t i = 0; i < count; ++i) {
    if (at + 46 > end || Get(archive, at, 4) != 0x02014b50) return Fail("bad central header");
    const uint16_t flags = static_cast<uint16_t>(Get(archive, at + 8, 2));
    const uint32_t method = Get(archive, at + 10, 2);
    const uint32_t crc = Get(archive, at + 16, 4);
    const uint32_t packed = Get(archive, at + 20, 4);
    const uint32_t size = Get(archive, at + 24, 4);
    const uint32_t nameLength = Get(archive, at + 28, 2);
    const uint32_t extraLength = Get(archive, at + 30, 2);
    const uint32_t commentLength = Get(archive, at + 32, 2);
    const size_t local = Get(archive, at + 42, 4);
    const std::string name = archive.substr(at + 46, nameLength);
    // Moves past the 46-byte fixed header and its three variable fields before the entry checks,
    // so the next pass starts at the next header.
    at += 46 + nameLength + extraLength + commentLength;
    if (method != 0 || packed != size) return Fail(name + ": not stored");
    if (local + 30 > archive.size() || Get(archive, local, 4) != 0x04034b50) return Fail(name + ": bad local header");
    if (Get(archive, local + 14, 4) != crc || Get(archive, local + 22, 4) != size ||
        archive.compare(local + 30, Get(archive, local + 26, 2), name) != 0) {
      return Fail(name + ": local header differs from the central directory");
    }
    // The local name and extra lengths may differ from the central ones, so the data offset is
    // taken from the local header's own fields.
    const size_t data = local + 30 + Get(archive, local + 26, 2) + Get(archive, local + 28, 2);
    if (data + size > archive.size()) return Fail(name + ": data runs past the archive");
    std::string bytes = archive.substr(data, size);
    if (Crc32(bytes) != crc) return Fail(name + ": CRC-32 does not match");
    result.entries.push_back({name, std::move(bytes)});
    result.flags.push_back(flags);
  }
  result.ok = true;
  return result;
}

}  // namespace testing_zip
