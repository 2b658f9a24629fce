#pragma once
// An apply is all or nothing. Before the first file moves, a journal in the apply folder (a
// secure folder inside the platform's install folder, so on the same volume as every file it
// keeps) names every file the apply replaces or adds and every folder it makes. Each file
// that is replaced is first renamed into the apply folder, then its new copy renamed into its
// place. Every move is recorded (journal.moves, flushed to the disk) before it is made, so the
// undo touches exactly the files the apply moved: never one it did not reach, nor one that
// somebody else put in a place it was to fill. Deleting the journal is the moment the apply
// counts as done; until then a failure, or the next run after a process that ended in the
// middle, puts every kept file back and removes what the apply added.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updater/system/owner.h"

namespace freshen {

// One file of an apply, in the order the apply moves them.
struct ApplyEntry {
  std::wstring target;   // relative to the install folder; a kept file's own name
  std::wstring aside;    // relative to the apply folder: where the file it replaces is kept
  bool existed = false;  // a file was at the target when the apply was planned
};

// One move of an apply: an entry's file kept aside, or its new file put in its place.
enum class MoveKind { Aside, Install };
struct ApplyMove {
  MoveKind kind = MoveKind::Aside;
  size_t entry = 0;  // index into the journal's entries
};

struct ApplyJournal {
  std::vector<ApplyEntry> entries;
  // Folders the apply makes below the install folder (relative to it), outer ones first.
  std::vector<std::wstring> folders;
  // The apply records its moves as it makes them. A journal without that mark was written by
  // an earlier version, which recorded none: it is undone from what the files show.
  bool logged = false;
  // The moves made so far, in order (logged journals only).
  std::vector<ApplyMove> moves;
};

// The journal's stored text (compact JSON, ASCII).
std::string WriteApplyJournal(const ApplyJournal& journal);
// The journal of a stored text; nothing when it is malformed or a path in it would leave its
// folder.
std::optional<ApplyJournal> ReadApplyJournal(std::string_view text);

// One move as the move record holds it: a line of its own.
std::string WriteMoveRecord(const ApplyMove& move);
// The moves of a move record, for a journal of so many entries. A last line cut short is a
// move that was never made (each record is whole on disk before its move); nothing when any
// other line is malformed or names no entry of the journal.
std::optional<std::vector<ApplyMove>> ReadMoveRecords(std::string_view text, size_t entryCount);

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
// Starts the move record of a logged journal: an empty journal.moves, made before the journal
// is stored and held open for appending. Empty when it could not be made.
UniqueHandle StartMoveRecord(const std::wstring& applyFolder);
// Records a move before it is made: its line flushed to the disk, and the move added
// to the journal. False when it could not be recorded: the move must not be made then.
bool RecordMove(HANDLE moveRecord, ApplyJournal& journal, ApplyMove move);
// Deletes what the apply folder holds, and the folder when it is empty then. A journal that
// could not be read, kept aside, stays (with the folder) for whoever looks into it.
void ClearApplyFolder(const std::wstring& applyFolder);

// What RecoverInterruptedApply found.
enum class Recovery {
  Nothing,   // no apply had been left unfinished
  Restored,  // an unfinished apply was undone: every kept file is back
  Failed,    // an unfinished apply could not be undone; its journal and kept files stay
  SetAside,  // the journal could not be read: it is kept aside under a new name, nothing moved
};

// What a run prints when it kept an unreadable journal aside as `keptAs`.
std::wstring JournalSetAsideText(const std::wstring& keptAs);

// Undoes an apply whose process ended before it was done, and clears what a finished apply
// could not delete. An apply folder that is not a secure folder is not trusted, and left to
// the next apply to move aside. A journal (or move record) that cannot be read is renamed to
// journal.corrupt- and a random part, in the apply folder, and its path given in `keptAs`:
// every later run would otherwise fail on it, while a fresh scan puts the platform right. The
// files that apply kept aside go with it, into `keptAs` + ".kept", and stay there too.
Recovery RecoverInterruptedApply(const std::wstring& installFolder, std::wstring* keptAs = nullptr);

// Undoes the moves (a journal without record: the entries) and folders of a journal below the
// install folder, the last first; true when every kept file is back and every added file gone.
bool UndoApply(const ApplyJournal& journal, const std::wstring& installFolder, const std::wstring& applyFolder);

}  // namespace freshen
