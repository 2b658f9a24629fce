#include "launcher/update/held_setup.h"

#include <shellapi.h>
#include <shlobj.h>

#include "launcher/update/update_crypto.h"
#include "launcher/update/update_fetch.h"
#include "shared/files.h"
#include "shared/fresh_folder.h"
#include "shared/held_paths.h"
#include "shared/paths.h"
#include "shared/text.h"

using namespace shared;

namespace launcher {

namespace {

// How long the launcher waits for the started setup to take hold of its own file.
constexpr DWORD kStartedSetupIdleMs = 60000;

std::string SystemProblem(const char* what) { return std::string(what) + " (error " + std::to_string(GetLastError()) + ")"; }

// Removes a folder of ours and the plain files in it; a link in it is removed, never followed.
void RemoveSetupFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW found = {};
  UniqueFind find(FindFirstFileW(JoinPath(folder, L"*").c_str(), &found));
  if (find) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = JoinPath(folder, name);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveDirectoryW(path.c_str());  // a junction goes; a real folder is not ours and stays
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find.Get(), &found));
  }
  find.Reset();
  RemoveDirectoryW(folder.c_str());
}

}  // namespace

std::wstring UpdatesFolder() {
  return JoinPath(JoinPath(KnownFolder(FOLDERID_LocalAppData), L"VelmoraDodududi"), kUpdatesFolderName);
}

std::string DownloadHeldSetup(const LauncherRelease& release, const std::wstring& parent, HeldSetup* setup) {
  if (parent.empty()) return "no updates folder";
  CreateFolders(parent);
  // The parent must be a plain folder: a junction there would lead the download elsewhere.
  UniqueFile heldParent = HoldFolder(parent);
  if (!heldParent) return "the updates folder " + WideToUtf8(parent) + " is no plain folder";
  HeldSetup made;
  made.version = Utf8ToWide(release.version);
  made.notes = Utf8ToWide(release.notes);
  made.folder = CreateFreshFolder(parent, kHeldSetupFolderStem);
  if (made.folder.empty()) return SystemProblem("making the download folder failed");
  made.heldFolder = HoldFolder(made.folder);
  made.path = JoinPath(made.folder, kHeldSetupFileName);
  std::string problem;
  FileIdentity written;
  {
    // CREATE_NEW never opens what is there, a link included.
    UniqueFile writer(made.heldFolder ? CreateFileW(made.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT |
                                                        FILE_FLAG_SEQUENTIAL_SCAN,
                                                    nullptr)
                                      : INVALID_HANDLE_VALUE);
    if (!writer) {
      problem = SystemProblem("making the setup's file failed");
    } else {
      Sha256Stream hash;
      StartSha256(hash);
      problem = DownloadToFile(Utf8ToWide(release.setupUrl), writer.Get(), release.setupSize, hash);
      if (problem.empty() && FinishSha256Hex(hash) != release.setupSha256) {
        problem = "the setup's SHA-256 differs from the document's";
      }
      if (problem.empty() && !ReadFileIdentity(writer.Get(), &written)) problem = SystemProblem("reading the file failed");
    }
  }
  if (problem.empty()) {
    // A program cannot start from a file open for writing: the writer is closed and the very
    // file it wrote is opened read-only, sharing reading alone, and checked again through it.
    made.held.Reset(CreateFileW(made.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    FileIdentity opened;
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!made.held || !ReadFileIdentity(made.held.Get(), &opened) || !(opened == written) ||
        !GetFileInformationByHandle(made.held.Get(), &info) || info.nNumberOfLinks != 1 ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
      problem = "the setup's file changed after it was written";
    } else if (Sha256HexOfFile(made.held.Get()) != release.setupSha256) {
      problem = "the held setup's SHA-256 differs from the document's";
    }
  }
  if (!problem.empty()) {
    RemoveHeldSetup(made);
    return problem;
  }
  *setup = std::move(made);
  return {};
}

void RemoveHeldSetup(HeldSetup& setup) {
  setup.held.Reset();
  setup.heldFolder.Reset();
  if (!setup.folder.empty()) RemoveSetupFolder(setup.folder);
  setup = HeldSetup{};
}

void RemoveLeftoverSetups(const std::wstring& parent) {
  // An empty parent would make the search run in whatever the working folder is.
  if (parent.empty()) return;
  const std::wstring stem = std::wstring(kHeldSetupFolderStem) + L"-";
  WIN32_FIND_DATAW found = {};
  UniqueFind find(FindFirstFileW(JoinPath(parent, stem + L"*").c_str(), &found));
  if (!find) return;
  do {
    const std::wstring path = JoinPath(parent, found.cFileName);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      RemoveDirectoryW(path.c_str());  // the link alone
    } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveSetupFolder(path);  // a folder still held by a running launcher stays
    }
  } while (FindNextFileW(find.Get(), &found));
}

std::string StartHeldSetup(const HeldSetup& setup, bool* cancelled) {
  *cancelled = false;
  if (!setup.held || !setup.heldFolder) return "no setup is held";
  // Where renaming through a handle without delete access is let through (as under Wine), the
  // file or its folder could have been moved away and another put in its place.
  if (!NamesHeld(setup.path, setup.held.Get(), 0) ||
      !NamesHeld(setup.folder, setup.heldFolder.Get(), FILE_FLAG_BACKUP_SEMANTICS)) {
    return "the setup was moved away";
  }
  wchar_t system[MAX_PATH] = {};
  const UINT systemLength = GetSystemDirectoryW(system, MAX_PATH);
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
  info.lpVerb = L"runas";
  info.lpFile = setup.path.c_str();
  info.lpParameters = kSetupUpdateArgument;
  info.lpDirectory = systemLength > 0 && systemLength < MAX_PATH ? system : nullptr;
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info) || !info.hProcess) {
    *cancelled = GetLastError() == ERROR_CANCELLED;
    return *cancelled ? "the elevation was declined" : SystemProblem("starting the setup failed");
  }
  UniqueHandle process(info.hProcess);
  // The setup takes hold of its own file first thing; the launcher lets go of it afterwards.
  WaitForInputIdle(process.Get(), kStartedSetupIdleMs);
  return {};
}

}  // namespace launcher
