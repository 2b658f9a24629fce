#include "updater/staging/apply_journal.h"

#include <windows.h>

#include "updater/documents/json.h"
#include "updater/system/native_file.h"
#include "updater/system/owner.h"
#include "updater/documents/confined_path.h"
#include "updater/system/folder_tree.h"
#include "updater/staging/secure_folder.h"

namespace freshen {
namespace {

constexpr wchar_t kApplyFolderName[] = L"freshen-apply";
constexpr wchar_t kJournalName[] = L"journal.json";
constexpr wchar_t kJournalDraftName[] = L"journal.new";
// A journal holds a few hundred bytes per file; a release of many thousand files fits.
constexpr size_t kJournalLimit = 16 * 1048576;

// A file, or something else that is there (the system cannot tell it is not).
bool IsThere(const std::wstring& path) {
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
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
  return journal;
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

void ClearApplyFolder(const std::wstring& applyFolder) {
  // A kept file the system will not delete yet (a program that still runs from it) stays for
  // a later run to clear.
  DeleteTree(applyFolder + L"\\", L"", true);
}

bool UndoApply(const ApplyJournal& journal, const std::wstring& installFolder, const std::wstring& applyFolder) {
  bool undone = true;
  for (auto entry = journal.entries.rbegin(); entry != journal.entries.rend(); ++entry) {
    if (!UndoEntry(*entry, installFolder, applyFolder)) undone = false;
  }
  // Only folders that are empty again go; one that holds anything else stays.
  for (auto folder = journal.folders.rbegin(); folder != journal.folders.rend(); ++folder) {
    RemoveDirectoryW((installFolder + L"\\" + *folder).c_str());
  }
  return undone;
}

Recovery RecoverInterruptedApply(const std::wstring& installFolder) {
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
  const std::optional<std::string> bytes = LoadFile(journalPath, kJournalLimit);
  const std::optional<ApplyJournal> journal = bytes ? ReadApplyJournal(*bytes) : std::nullopt;
  if (!journal || !UndoApply(*journal, installFolder, applyFolder) || !DeleteApplyJournal(applyFolder)) {
    return Recovery::Failed;
  }
  ClearApplyFolder(applyFolder);
  return Recovery::Restored;
}

}  // namespace freshen
