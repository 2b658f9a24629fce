/*
 * Gives tests a temporary folder with a unique name that is deleted, with everything in it, when
 * the ScratchFolder is destroyed. UniqueName builds each name from the stem, the process id, a
 * random part fixed once per run, and a counter. Alongside the folder are helpers that read and
 * write whole files, creating parent folders for writes. RunAndWait starts a command line and
 * returns its exit code, or -1 when it cannot start or runs past the timeout.
 */
#include "tests/support/scratch.h"

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <random>
#include <vector>

#include "shared/files.h"
#include "shared/handles.h"
#include "shared/paths.h"

using namespace shared;

namespace testing_support {

std::wstring UniqueName(const std::wstring& stem) {
  // Atomic so that threads calling at once still get distinct numbers; the first call returns 1.
  static std::atomic<int> counter{0};
  // Wine hands out the same process ids again, so a name must not repeat one that an earlier
  // run left in a log or a folder that outlives it: each run adds a random part of its own.
  static const std::wstring run = [] {
    wchar_t text[9] = {};
    // Nine slots hold eight hex digits plus the terminator. There is no separator before this
    // part, so a name looks like "vd-test-12340a1b2c3d-1".
    swprintf(text, 9, L"%08x", static_cast<unsigned>(std::random_device{}()));
    return std::wstring(text);
  }();
  return stem + L"-" + std::to_wstring(GetCurrentProcessId()) + run + L"-" + std::to_wstring(++counter);
}

ScratchFolder::ScratchFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  // The buffer allows for MAX_PATH characters plus the terminator; the return value is not
  // checked.
  GetTempPathW(MAX_PATH + 1, temp);
  path_ = JoinPath(temp, UniqueName(L"vd-test"));
  CreateFolders(path_);
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

std::wstring ScratchFolder::operator/(const std::wstring& name) const { return JoinPath(path_, name); }

// A path that is not a folder is deleted as a single file. The return value reports only whether
// the top folder itself was removed, so a child that fails to delete shows up only as that folder
// staying.
bool RemoveTree(const std::wstring& path) {
  if (!FolderExists(path)) return DeleteFileW(path.c_str()) != 0;
  WIN32_FIND_DATAW data = {};
  UniqueFind find(FindFirstFileW(JoinPath(path, L"*").c_str(), &data));
  if (find) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring child = JoinPath(path, name);
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        // DeleteFileW refuses read-only files, so the attributes are cleared first.
        SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(child.c_str());
      }
    } while (FindNextFileW(find.Get(), &data));
  }
  // Closes the search before removing the folder, so no open search handle is left on it.
  find.Reset();
  return RemoveDirectoryW(path.c_str()) != 0;
}

std::optional<std::string> ReadFileBytes(const std::wstring& path) {
  // The wide sharing lets a file be read while another process still has it open for writing or
  // deletion.
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return std::nullopt;
  std::string bytes;
  char chunk[65536];
  DWORD read = 0;
  while (ReadFile(file.Get(), chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
  return bytes;
}

// A missing or unreadable file reads as empty.
std::string ReadBytes(const std::wstring& path) { return ReadFileBytes(path).value_or(std::string()); }

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  // Creates the parent folders first so a write into a new subfolder does not fail.
  CreateFolders(ParentFolder(path));
  return WriteWholeFile(path, bytes);
}

long RunAndWait(const std::wstring& commandLine, unsigned long timeoutMs) {
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  // CreateProcessW may write into the command-line buffer, so it gets a writable copy ending in a
  // terminator.
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  // Both handles are owned, so they are closed on every return below.
  UniqueHandle process(pi.hProcess);
  UniqueHandle thread(pi.hThread);
  // A timeout or a failed wait kills the process, so no test leaves it running.
  if (WaitForSingleObject(process.Get(), timeoutMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.Get(), 1);
    return -1;
  }
  DWORD code = 0;
  GetExitCodeProcess(process.Get(), &code);
  return static_cast<long>(code);
}

// The folder of the running test executable.
std::wstring TestProgramFolder() { return ParentFolder(OwnExePath()); }

}  // namespace testing_support
