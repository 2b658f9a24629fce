#pragma once
// An apply is all or nothing. Before the first file moves, a journal in the apply folder (a
// secure folder inside the platform's install folder, so on the same volume as every file it
// keeps) names every file the apply replaces or adds and every folder it makes. Each file
// that is replaced is first renamed into the apply folder, then its new copy renamed into its
// place. Deleting the journal is the moment the apply counts as done; until then a failure,
// or the next run after a process that ended in the middle, puts every kept file back and
// removes what the apply added.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace freshen {

// One file of an apply, in the order the apply moves them.
struct ApplyEntry {
  std::wstring target;   // relative to the install folder; a kept file's own name
  std::wstring aside;    // relative to the apply folder: where the file it replaces is kept
  bool existed = false;  // a file was at the target when the apply was planned
};

struct ApplyJournal {
  std::vector<ApplyEntry> entries;
  // Folders the apply makes below the install folder (relative to it), outer ones first.
  std::vector<std::wstring> folders;
};

// The journal's stored text (compact JSON, ASCII).
std::string WriteApplyJournal(const ApplyJournal& journal);
// The journal of a stored text; nothing when it is malformed or a path in it would leave its
// folder.
std::optional<ApplyJournal> ReadApplyJournal(std::string_view text);

// The folders between `base` and the folder part of each relative path that do not exist
// yet, each once, outer ones first, as `exists` tells.
template <typename Exists>
std::vector<std::wstring> MissingFolders(const std::vector<std::wstring>& paths, Exists exists) {
  std::vector<std::wstring> missing;
  for (const std::wstring& path : paths) {
    for (size_t slash = path.find(L'\\'); slash != std::wstring::npos; slash = path.find(L'\\', slash + 1)) {
      const std::wstring folder = path.substr(0, slash);
      if (folder.empty() || folder.back() == L'\\') continue;
      bool known = false;
      for (const std::wstring& seen : missing) known = known || seen == folder;
      if (!known && !exists(folder)) missing.push_back(folder);
    }
  }
  return missing;
}

// installFolder\freshen-apply
std::wstring ApplyFolderOf(const std::wstring& installFolder);

// The journal in the apply folder: stored whole (written beside, flushed and renamed into
// place) before the first move, deleted when the apply is done.
bool StoreApplyJournal(const std::wstring& applyFolder, const ApplyJournal& journal);
bool DeleteApplyJournal(const std::wstring& applyFolder);
// Deletes what the apply folder holds, and the folder when it is empty then.
void ClearApplyFolder(const std::wstring& applyFolder);

// What RecoverInterruptedApply found.
enum class Recovery {
  Nothing,   // no apply had been left unfinished
  Restored,  // an unfinished apply was undone: every kept file is back
  Failed,    // an unfinished apply could not be undone; its journal and kept files stay
};

// Undoes an apply whose process ended before it was done, and clears what a finished apply
// could not delete. An apply folder that is not a secure folder is not trusted, and left to
// the next apply to move aside.
Recovery RecoverInterruptedApply(const std::wstring& installFolder);

// Undoes the entries and folders of a journal below the install folder, the last first; true
// when every kept file is back and every added file gone.
bool UndoApply(const ApplyJournal& journal, const std::wstring& installFolder, const std::wstring& applyFolder);

}  // namespace freshen
