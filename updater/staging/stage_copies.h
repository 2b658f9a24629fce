#pragma once
// Staging: downloaded files copied into the secure folder and checked there, several at once,
// before any of them is installed.

#include <optional>
#include <string>
#include <vector>

#include "updater/staging/checked_file.h"

namespace freshen {

struct CopyToStage {
  std::wstring source;  // the download
  std::wstring copy;    // its place in the secure folder (the folder exists)
  std::wstring hash;    // what the copy's digest must be, as HexDigest text
};

// Makes every copy with CopyToCheckedFile and compares its digest with its hash. The result
// holds them all, in the order given; nothing when one could not be made or differs. A copy
// that differs is deleted; once one has failed no further copies are started.
std::optional<std::vector<CheckedFile>> StageCopies(const std::vector<CopyToStage>& copies);

}  // namespace freshen
