#include "updater/staging/stage_copies.h"

#include <atomic>

#include "updater/system/parallel.h"

namespace freshen {

std::optional<std::vector<CheckedFile>> StageCopies(const std::vector<CopyToStage>& copies) {
  std::vector<CheckedFile> held(copies.size());
  std::atomic<bool> failed{false};
  // Hashing is most of the work: the copies are made several at once, each into its own slot,
  // and each thread sets up its hashing once for all the copies it makes.
  std::vector<FileHasher> hashers(WorkerCount(copies.size()));
  ForEachIndexOnWorkers(copies.size(), [&](size_t i, size_t worker) {
    if (failed.load()) return;
    CheckedFile checked = CopyToCheckedFile(copies[i].source, copies[i].copy, hashers[worker]);
    if (!checked.file || HexDigest(checked.digest) != copies[i].hash) {
      DeleteCheckedFile(checked);
      failed.store(true);
      return;
    }
    held[i] = std::move(checked);
  });
  if (failed.load()) return std::nullopt;
  return held;
}

}  // namespace freshen
