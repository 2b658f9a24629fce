#include "updater/staging/apply_journal.h"

#include <windows.h>

#include "updater/documents/json.h"
#include "updater/system/native_file.h"
#include "updater/system/owner.h"
#include "updater/documents/confined_path.h"
#include "updater/system/folder_tree.h"
#include "updater/staging/secure_folder.h"
#include "updater/system/random_name.h"

namespace freshen {
namespace {

constexpr wchar_t kApplyFolderName[] = L"freshen-apply";
constexpr wchar_t kJournalName[] = L"journal.json";
constexpr wchar_t kJournalDraftName[] = L"journal.new";
constexpr wchar_t kMoveRecordName[] = L"journal.moves";
// An unreadable journal is kept under this name and a random part; its move record beside it.
constexpr wchar_t kCorruptPrefix[] = L"journal.corrupt-";
// A journal holds a few hundred bytes per file; a release of many thousand files fits.
constexpr size_t kJournalLimit = 16 * 1048576;

// A file, or something else that is there (the system cannot tell it is not).
bool IsThere(const std::wstring& path) {
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// Undoes one recorded move. Each test of what is there makes the undo safe to repeat: a run
// that could not finish it (a file still held) leaves the journal for the next one.
bool UndoMove(const ApplyMove& move, const ApplyJournal& journal, const std::wstring& installFolder,
              const std::wstring& applyFolder) {
  const ApplyEntry& entry = journal.entries[move.entry];
  const std::wstring target = installFolder + L"\\" + entry.target;
  const std::wstring aside = applyFolder + L"\\" + entry.aside;
  if (move.kind == MoveKind::Install) {
    // Once the kept file is back, the file at the target is that one.
    if (entry.existed && !IsThere(aside)) return true;
    return DeleteFileW(target.c_str()) || !IsThere(target);
  }
  // Not aside (any more, or the move failed): the kept file must be in its place.
  if (!IsThere(aside)) return IsThere(target);
  // Something this apply did not put there is not deleted to make room.
  if (IsThere(target)) return false;
  return MoveFileExW(aside.c_str(), target.c_str(), 0) != FALSE;
}

bool UndoEntry(const ApplyEntry& entry, const std::wstring& installFolder, const std::wstring& applyFolder) {
  const std::wstring target = installFolder + L"\\" + entry.target;
  // The new file goes first, so that the kept one comes back under its own name (a rename
  // over a file of the same name in other case keeps that file's name under Wine).
  if (entry.existed) {
    // Not kept aside: the apply never reached it, or it is back already.
    const std::wstring aside = applyFolder + L"\\" + entry.aside;
    if (!IsThere(aside)) return true;
    if (!DeleteFileW(target.c_str()) && IsThere(target)) return false;
    return MoveFileExW(aside.c_str(), target.c_str(), 0) != FALSE;
  }
  return DeleteFileW(target.c_str()) || !IsThere(target);
}

}  // namespace

std::string WriteApplyJournal(const ApplyJournal& journal) {
  JsonArray entries;
  for (const ApplyEntry& entry : journal.entries) {
    JsonObject object;
    object[L"target"] = JsonText(entry.target);
    object[L"aside"] = JsonText(entry.aside);
    object[L"existed"].data = entry.existed;
    JsonValue value;
    value.data = std::move(object);
    entries.push_back(std::move(value));
  }
  JsonArray folders;
  for (const std::wstring& folder : journal.folders) folders.push_back(JsonText(folder));
  JsonObject document;
  document[L"entries"].data = std::move(entries);
  document[L"folders"].data = std::move(folders);
  if (journal.logged) document[L"logged"].data = true;
  JsonValue value;
  value.data = std::move(document);
  const std::wstring text = StringifyJson(value);
  return std::string(text.begin(), text.end());  // the writer escapes everything above 126
}

std::optional<ApplyJournal> ReadApplyJournal(std::string_view text) {
  const std::optional<JsonValue> document = ParseJson(text);
  if (!document || !document->Is(JsonKind::Object)) return std::nullopt;
  const JsonValue* entries = document->Member(L"entries");
  const JsonValue* folders = document->Member(L"folders");
  if (!entries || !entries->Items() || !folders || !folders->Items()) return std::nullopt;
  ApplyJournal journal;
  for (const JsonValue& item : *entries->Items()) {
    const JsonValue* target = item.Member(L"target");
    const JsonValue* aside = item.Member(L"aside");
    const JsonValue* existed = item.Member(L"existed");
    if (!target || !target->Is(JsonKind::String) || !aside || !aside->Is(JsonKind::String) || !existed ||
        !existed->Is(JsonKind::Bool)) {
      return std::nullopt;
    }
    ApplyEntry entry{target->String(), aside->String(), existed->Bool(false)};
    // The journal lies in a folder only SYSTEM and the Administrators can write; still, what
    // it moves and deletes stays inside the two folders it belongs to.
    if (!IsConfinedPath(entry.target) || !IsConfinedPath(entry.aside)) return std::nullopt;
    journal.entries.push_back(std::move(entry));
  }
  for (const JsonValue& item : *folders->Items()) {
    if (!item.Is(JsonKind::String) || !IsConfinedPath(item.String())) return std::nullopt;
    journal.folders.push_back(item.String());
  }
  const JsonValue* logged = document->Member(L"logged");
  if (logged && !logged->Is(JsonKind::Bool)) return std::nullopt;
  journal.logged = logged && logged->Bool(false);
  return journal;
}

std::string WriteMoveRecord(const ApplyMove& move) {
  return (move.kind == MoveKind::Aside ? "aside " : "install ") + std::to_string(move.entry) + "\n";
}

std::optional<std::vector<ApplyMove>> ReadMoveRecords(std::string_view text, size_t entryCount) {
  std::vector<ApplyMove> moves;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string_view::npos; start = end + 1, end = text.find('\n', start)) {
    const std::string_view line = text.substr(start, end - start);
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const std::string_view word = line.substr(0, blank);
    const std::string_view number = line.substr(blank + 1);
    ApplyMove move;
    if (word == "aside") {
      move.kind = MoveKind::Aside;
    } else if (word == "install") {
      move.kind = MoveKind::Install;
    } else {
      return std::nullopt;
    }
    if (number.empty() || number.size() > 9) return std::nullopt;
    size_t index = 0;
    for (char digit : number) {
      if (digit < '0' || digit > '9') return std::nullopt;
      index = index * 10 + static_cast<size_t>(digit - '0');
    }
    if (index >= entryCount) return std::nullopt;
    move.entry = index;
    moves.push_back(move);
  }
  // What follows the last line end is a record the process did not finish writing: its move
  // was never made.
  return moves;
}

std::wstring ApplyFolderOf(const std::wstring& installFolder) { return installFolder + L"\\" + kApplyFolderName; }

bool StoreApplyJournal(const std::wstring& applyFolder, const ApplyJournal& journal) {
  // Written beside and renamed into place: a journal is there whole or not at all.
  const std::wstring draft = applyFolder + L"\\" + kJournalDraftName;
  const std::wstring path = applyFolder + L"\\" + kJournalName;
  const std::string text = WriteApplyJournal(journal);
  if (text.size() > kJournalLimit) return false;
  {
    const UniqueHandle file =
        FileHandle(CreateFileW(draft.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    if (!WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written != text.size() ||
        !FlushFileBuffers(file.Get())) {
      return false;
    }
  }
  return MoveFileExW(draft.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool DeleteApplyJournal(const std::wstring& applyFolder) {
  const std::wstring path = applyFolder + L"\\" + kJournalName;
  return DeleteFileW(path.c_str()) || !IsThere(path);
}

UniqueHandle StartMoveRecord(const std::wstring& applyFolder) {
  const std::wstring path = applyFolder + L"\\" + kMoveRecordName;
  // Each record is flushed to the disk (RecordMove) before the move it announces is made.
  return FileHandle(CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool RecordMove(HANDLE moveRecord, ApplyJournal& journal, ApplyMove move) {
  const std::string line = WriteMoveRecord(move);
  DWORD written = 0;
  if (!WriteFile(moveRecord, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
      written != line.size() || !FlushFileBuffers(moveRecord)) {
    return false;
  }
  journal.moves.push_back(move);
  return true;
}

void ClearApplyFolder(const std::wstring& applyFolder) {
  // A kept file the system will not delete yet (a program that still runs from it) stays for
  // a later run to clear.
  WIN32_FIND_DATAW data = {};
  {
    const UniqueFind find(FindFirstFileW((applyFolder + L"\\*").c_str(), &data));
    if (find) {
      do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L".." || name.rfind(kCorruptPrefix, 0) == 0) continue;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
            (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
          DeleteTree(applyFolder + L"\\" + name + L"\\", L"", true);
        } else {
          DeleteFileW((applyFolder + L"\\" + name).c_str());
        }
      } while (FindNextFileW(find.Get(), &data));
    }
  }
  RemoveDirectoryW(applyFolder.c_str());
}

bool UndoApply(const ApplyJournal& journal, const std::wstring& installFolder, const std::wstring& applyFolder) {
  bool undone = true;
  if (journal.logged) {
    for (auto move = journal.moves.rbegin(); move != journal.moves.rend(); ++move) {
      if (!UndoMove(*move, journal, installFolder, applyFolder)) undone = false;
    }
  } else {
    for (auto entry = journal.entries.rbegin(); entry != journal.entries.rend(); ++entry) {
      if (!UndoEntry(*entry, installFolder, applyFolder)) undone = false;
    }
  }
  // Only folders that are empty again go; one that holds anything else stays.
  for (auto folder = journal.folders.rbegin(); folder != journal.folders.rend(); ++folder) {
    RemoveDirectoryW((installFolder + L"\\" + *folder).c_str());
  }
  return undone;
}

std::wstring JournalSetAsideText(const std::wstring& keptAs) {
  return L"The journal of an unfinished update could not be read - kept as " + keptAs +
         L", the installed files are compared afresh";
}

namespace {

// The journal of an apply left unfinished, with its moves; nothing when it cannot be read.
std::optional<ApplyJournal> LoadApplyJournal(const std::wstring& applyFolder) {
  const std::optional<std::string> bytes = LoadFile(applyFolder + L"\\" + kJournalName, kJournalLimit);
  std::optional<ApplyJournal> journal = bytes ? ReadApplyJournal(*bytes) : std::nullopt;
  if (!journal || !journal->logged) return journal;
  // The record is made before the journal is stored: a logged journal without one is broken.
  const std::optional<std::string> record = LoadFile(applyFolder + L"\\" + kMoveRecordName, kJournalLimit);
  std::optional<std::vector<ApplyMove>> moves =
      record ? ReadMoveRecords(*record, journal->entries.size()) : std::nullopt;
  if (!moves) return std::nullopt;
  journal->moves = std::move(*moves);
  return journal;
}

// The folders of kept files in the apply folder go with an unreadable journal, into
// keptAs.kept under their own names (where the journal's aside paths lead): the apply may
// have ended with a file kept aside and not yet replaced, and that copy is then the only one.
// Clearing the apply folder leaves them, as it leaves the journal.
void KeepAsideFolders(const std::wstring& applyFolder, const std::wstring& keptAs) {
  std::vector<std::wstring> folders;
  WIN32_FIND_DATAW data = {};
  {
    const UniqueFind find(FindFirstFileW((applyFolder + L"\\*").c_str(), &data));
    if (!find) return;
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L".." || name.rfind(kCorruptPrefix, 0) == 0) continue;
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
          (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        continue;
      }
      folders.push_back(name);
    } while (FindNextFileW(find.Get(), &data));
  }
  if (folders.empty()) return;
  const std::wstring kept = keptAs + L".kept";
  if (!CreateDirectoryW(kept.c_str(), nullptr)) return;
  for (const std::wstring& name : folders) {
    MoveFileExW((applyFolder + L"\\" + name).c_str(), (kept + L"\\" + name).c_str(), 0);
  }
}

// Renames an unreadable journal, and its move record, to a name of their own in the apply
// folder, with the files it kept aside; the path it is kept under, or empty when it could not
// be moved.
std::wstring SetJournalAside(const std::wstring& applyFolder) {
  const std::wstring part = RandomNamePart();
  if (part.empty()) return {};
  const std::wstring keptAs = applyFolder + L"\\" + kCorruptPrefix + part;
  if (!MoveFileExW((applyFolder + L"\\" + kJournalName).c_str(), keptAs.c_str(), 0)) return {};
  const std::wstring record = applyFolder + L"\\" + kMoveRecordName;
  if (IsThere(record)) MoveFileExW(record.c_str(), (keptAs + L".moves").c_str(), 0);
  KeepAsideFolders(applyFolder, keptAs);
  return keptAs;
}

}  // namespace

Recovery RecoverInterruptedApply(const std::wstring& installFolder, std::wstring* keptAs) {
  const std::wstring applyFolder = ApplyFolderOf(installFolder);
  FolderFacts facts;
  if (!ReadFolderFacts(applyFolder, facts) || !SecureFolderVerdict(facts)) return Recovery::Nothing;
  const std::wstring journalPath = applyFolder + L"\\" + kJournalName;
  if (!IsThere(journalPath)) {
    // A finished apply, or one that ended before its journal was whole: nothing was moved
    // that is not in place.
    ClearApplyFolder(applyFolder);
    return Recovery::Nothing;
  }
  const std::optional<ApplyJournal> journal = LoadApplyJournal(applyFolder);
  if (!journal) {
    // Nothing is moved on what cannot be read; the kept files stay where they are.
    const std::wstring kept = SetJournalAside(applyFolder);
    if (kept.empty()) return Recovery::Failed;
    if (keptAs) *keptAs = kept;
    return Recovery::SetAside;
  }
  if (!UndoApply(*journal, installFolder, applyFolder) || !DeleteApplyJournal(applyFolder)) return Recovery::Failed;
  ClearApplyFolder(applyFolder);
  return Recovery::Restored;
}

}  // namespace freshen
