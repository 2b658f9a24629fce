/*
 * Checks that HashInstalledFiles walks an installed folder and returns each readable regular file
 * below it, keyed by its path relative to that folder, with the hex digest that
 * HexDigest(HashBytes) gives for its bytes. The test builds a known set of files in three folder
 * levels, plants a link that points outside, and holds one file open without sharing. It then
 * compares the result against the expected map, with the folder path given both with and without a
 * closing backslash.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>

#include "shared/handles.h"
#include "tests/support/scratch.h"
#include "tests/support/unix_link.h"
#include "updater/crypto/hash.h"
#include "updater/release/scan.h"
#include "updater/system/folder_tree.h"

using namespace freshen;
using namespace shared;
using testing_support::ScratchFolder;
using testing_support::WriteBytes;

namespace {

TEST(HashInstalledFiles, HashesEveryFileBelowTheFolderUnderItsOwnPath) {
  ScratchFolder scratch;
  const std::wstring installed = scratch / L"installed";
  ASSERT_TRUE(CreateDirectoryW(installed.c_str(), nullptr));
  // Enough files in enough folders that they are hashed several at once.
  std::map<std::wstring, std::string> expected;
  // The sixty files go in rotation to the root, "32\" and "32\deep\", twenty in each. File i holds
  // i*997 bytes, so file 0 is empty and file 59 holds 58823 bytes.
  for (int i = 0; i < 60; ++i) {
    const std::wstring folder = i % 3 == 0 ? L"" : (i % 3 == 1 ? L"32\\" : L"32\\deep\\");
    CreateSubfolders(installed, folder);
    const std::wstring path = folder + L"File" + std::to_wstring(i) + L".dll";
    const std::string bytes = std::string(static_cast<size_t>(i) * 997, static_cast<char>('a' + i % 26));
    ASSERT_TRUE(WriteBytes(installed + L"\\" + path, bytes));
    expected[path] = bytes;
  }
  // A link is neither hashed nor followed.
  const std::wstring outside = scratch / L"outside";
  ASSERT_TRUE(CreateDirectoryW(outside.c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(outside + L"\\Planted.dll", "planted"));
  ASSERT_TRUE(testing_support::MakeUnixLink(outside, installed + L"\\linked"));
  // A file nobody may read is left out.
  ASSERT_TRUE(WriteBytes(installed + L"\\Locked.dll", "locked"));
  // A share mode of 0 makes every other open of Locked.dll fail while this handle is held.
  // Locked.dll is not in the expected map, so the size check below shows it was skipped.
  UniqueFile locked(CreateFileW((installed + L"\\Locked.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_NE(locked.Get(), INVALID_HANDLE_VALUE);

  // With or without the closing backslash.
  for (const std::wstring& folder : {installed, installed + L"\\"}) {
    const SFileMap files = HashInstalledFiles(folder);
    // Size equality is what proves that the linked folder's Planted.dll, Locked.dll and the
    // folders themselves were all left out.
    ASSERT_EQ(files.size(), expected.size());
    for (const auto& [path, bytes] : expected) {
      SCOPED_TRACE(path);
      const auto found = files.find(path);
      ASSERT_NE(found, files.end());
      EXPECT_EQ(found->second.path, path);
      EXPECT_EQ(found->second.hash, HexDigest(HashBytes(bytes)));
    }
  }
  locked.Reset();
  // A folder that does not exist gives an empty map, not a failure.
  EXPECT_TRUE(HashInstalledFiles(scratch / L"missing").empty());
}

}  // namespace
