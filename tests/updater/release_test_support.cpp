/*
 * Test helpers for updater release tests: they stage canned JSON answers in a fake update server's
 * published tree, read back the server's query log and release files, and snapshot folders with
 * their contents for comparison. Paths are built from the build folder and server root given by
 * the freshen test support. A global gtest environment removes the secure folder once all tests
 * finish.
 */
#include "tests/updater/release_test_support.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "shared/handles.h"
#include "tests/support/scratch.h"
#include "tests/updater/freshen_test_support.h"
#include "updater/system/folders.h"

using namespace shared;

namespace release_testing {

std::wstring AnswersFolder() { return freshen_testing::BuildFolder() + L"\\tests\\updater-releases"; }

bool PublishBytes(const std::wstring& software, const std::string& bytes, const std::wstring& selector) {
  std::wstring folder = freshen_testing::ServerRoot() + L"\\published";
  // CreateDirectoryW makes one level at a time, so each ancestor is created before the next name
  // is appended; software L"app" ends at published\app\any. Failures for folders that already
  // exist are ignored.
  for (const std::wstring& level : {software, std::wstring(L"any")}) {
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\" + level;
  }
  CreateDirectoryW(folder.c_str(), nullptr);
  return testing_support::WriteBytes(folder + L"\\" + selector + L".json", bytes);
}

bool Publish(const std::wstring& software, const std::wstring& answer, const std::wstring& selector) {
  const std::string bytes = testing_support::ReadBytes(AnswersFolder() + L"\\" + answer + L".json");
  // An empty or unreadable answer file counts as failure, and nothing is published.
  return !bytes.empty() && PublishBytes(software, bytes, selector);
}

std::vector<std::string> QueriesOf(const std::wstring& software) {
  // The trailing "&" stops software "app" from matching a query for "app2".
  const std::string marker = "software=" + Narrow(software) + "&";
  std::vector<std::string> found;
  for (const std::string& line : Lines(testing_support::ReadBytes(freshen_testing::BuildFolder() + L"\\updateserver\\queries.log"))) {
    if (line.find(marker) != std::string::npos) found.push_back(line);
  }
  return found;
}

std::string ReleaseFile(const std::wstring& release, const std::wstring& path) {
  return testing_support::ReadBytes(freshen_testing::ServerRoot() + L"\\releases\\" + release + L"\\" + path);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

unsigned long long WriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  // Returns 0 when the attributes can't be read; otherwise the two FILETIME halves are joined into
  // one 64-bit value.
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

std::map<std::wstring, std::string> Tree(const std::wstring& folder) {
  std::map<std::wstring, std::string> tree;
  // Iterative depth-first walk whose stack holds relative prefixes ending in a backslash, starting
  // at the root "". Folders map to "" under a key with a trailing backslash, and files map to
  // their bytes.
  std::vector<std::wstring> work = {L""};
  while (!work.empty()) {
    const std::wstring relative = work.back();
    work.pop_back();
    WIN32_FIND_DATAW data = {};
    const UniqueFind find(FindFirstFileW((folder + L"\\" + relative + L"*").c_str(), &data));
    if (!find) continue;
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        tree[relative + name + L"\\"] = "";
        work.push_back(relative + name + L"\\");
      } else {
        tree[relative + name] = testing_support::ReadBytes(folder + L"\\" + relative + name);
      }
    } while (FindNextFileW(find.Get(), &data));
  }
  return tree;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // CR is stripped so CRLF and LF text split alike; a final newline adds no empty last line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  // Only the low byte of each wchar_t is kept, so this is meant for ASCII text.
  for (wchar_t c : text) out.push_back(static_cast<char>(c));
  return out;
}

namespace {
class SecureFolderCleanup : public testing::Environment {
 public:
  void TearDown() override { testing_support::RemoveTree(freshen::SecureFolder()); }
};
}  // namespace

// gtest owns the environment and calls TearDown once, after all tests.
void RemoveSecureFolderAtExit() { testing::AddGlobalTestEnvironment(new SecureFolderCleanup); }

}  // namespace release_testing
