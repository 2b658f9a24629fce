#pragma once
// Reads back the archives the programs write (stored entries, no comment), checking on the way
// what an unzip tool checks: signatures, that the central directory and the local headers
// agree, and each entry's CRC-32.

#include <string>
#include <vector>

#include "shared/zip_writer.h"

namespace testing_zip {

struct ReadZip {
  bool ok = false;
  std::string problem;  // what did not check out, when not ok
  std::vector<shared::ZipEntry> entries;
  std::vector<uint16_t> flags;  // the general-purpose flags of each entry, as the central directory has them
};

ReadZip ReadStoredZip(const std::string& archive);

}  // namespace testing_zip
