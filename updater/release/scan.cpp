#include "updater/release/scan.h"

#include <windows.h>

#include <deque>
#include <vector>

#include "updater/crypto/hash.h"
#include "updater/exit_code.h"
#include "updater/staging/staging.h"
#include "updater/system/owner.h"
#include "updater/system/parallel.h"

namespace freshen {
namespace {

using FindTraits = FindHandleTraits;

// Every regular file below the folder (full paths), in the order the walk meets them.
std::vector<std::wstring> ListInstalledFiles(const std::wstring& root) {
  std::vector<std::wstring> found;
  std::deque<std::wstring> work = {root};
  while (!work.empty()) {
    const std::wstring entry = std::move(work.front());
    work.pop_front();
    if (entry.back() != L'\\') {
      found.push_back(entry);
      continue;
    }
    WIN32_FIND_DATAW data = {};
    Owner<FindTraits> find(FindFirstFileW((entry + L"*").c_str(), &data));
    if (!find) continue;
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      // Links and junctions may point anywhere: they are neither hashed nor followed.
      if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
      work.push_back(entry + name + ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? L"\\" : L""));
    } while (FindNextFileW(find.Get(), &data));
  }
  return found;
}

}  // namespace

SFileMap HashInstalledFiles(const std::wstring& folder) {
  std::wstring root = folder;
  if (root.empty() || root.back() != L'\\') root.push_back(L'\\');
  const std::vector<std::wstring> paths = ListInstalledFiles(root);
  // The files are hashed several at once, each thread with its own hasher; each result has its
  // own slot.
  std::vector<FileHash> hashes(paths.size());
  std::vector<FileHasher> hashers(WorkerCount(paths.size()));
  ForEachIndexOnWorkers(paths.size(), [&](size_t i, size_t worker) { hashes[i] = hashers[worker].Hash(paths[i]); });
  SFileMap files;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!NT_SUCCESS(hashes[i].status)) continue;  // files that cannot be read are left out
    SFile file;
    file.path = paths[i].substr(root.size());
    file.hash = HexDigest(hashes[i].digest);
    files[file.path] = std::move(file);
  }
  return files;
}

int ScanRelease(SRelease& release, const std::wstring& installFolder, const ScopeFilter& filter) {
  const SFileMap local = HashInstalledFiles(installFolder);
  int count = 0;
  for (auto& [path, file] : release.files) {
    file.state = FileState::NothingToDo;
    if (!MatchesFilter(filter, path)) continue;
    const auto found = local.find(path);  // exactly, with case: another case counts as missing
    if (found == local.end() || found->second.hash != file.hash) {
      file.state = FileState::ToDownload;
      ++count;
    }
  }
  return count;
}

int RunReleaseStep(std::optional<SRelease>& release, const std::wstring& step, const std::wstring& tempFolder,
                   const std::wstring& installFolder, const std::wstring& scope) {
  if (!release || release->files.empty()) return ResultOf(ExitCode::FilesNotSecured);
  if (!step.empty() && step != L"scan" && step != L"prepare" && step != L"apply") return 0;
  const ScopeFilter filter = scope.empty() ? ScopeFilter() : ScopeFilterFor(scope);
  const int count = ScanRelease(*release, installFolder, filter);
  if (count > 0 && step != L"scan") return DownloadFiles(tempFolder, release->files);
  return count;
}

}  // namespace freshen
