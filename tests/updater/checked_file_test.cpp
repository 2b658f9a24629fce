#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "shared/handles.h"
#include "tests/support/scratch.h"
#include "tests/support/unix_link.h"
#include "updater/crypto/hash.h"
#include "updater/staging/checked_file.h"
#include "updater/staging/stage_copies.h"

using namespace freshen;
using namespace shared;
using testing_support::MakeUnixLink;
using testing_support::ReadBytes;
using testing_support::ScratchFolder;
using testing_support::WriteBytes;

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// What another program could do to a held file: open it for writing, delete it, rename it.
struct Interference {
  bool opensForWriting;
  bool deletes;
  bool renames;
};

Interference TryToChange(const ScratchFolder& scratch, const std::wstring& path) {
  Interference result;
  {
    const UniqueFile writer(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    result.opensForWriting = writer.Get() != INVALID_HANDLE_VALUE;
  }
  result.deletes = DeleteFileW(path.c_str()) != FALSE;
  result.renames = MoveFileExW(path.c_str(), (scratch / L"renamed").c_str(), 0) != FALSE;
  return result;
}

TEST(CheckedFile, NobodyElseChangesItWhileItIsHeld) {
  ScratchFolder scratch;
  const std::wstring path = scratch / L"setup.exe";
  ASSERT_TRUE(WriteBytes(path, "checked bytes"));
  CheckedFile checked = OpenCheckedFile(path);
  ASSERT_TRUE(checked.file);
  EXPECT_EQ(checked.error, 0u);
  EXPECT_EQ(checked.digest, HashBytes("checked bytes"));

  // Reading is shared; writing, deleting and renaming are not.
  EXPECT_EQ(ReadBytes(path), "checked bytes");
  const Interference tried = TryToChange(scratch, path);
  EXPECT_FALSE(tried.opensForWriting);
  EXPECT_FALSE(tried.deletes);
  EXPECT_FALSE(tried.renames);
  EXPECT_FALSE(CopyFileW((scratch / L"nothing").c_str(), path.c_str(), FALSE));

  // Moved through its own handle, which still holds it afterwards.
  const std::wstring target = scratch / L"installed.exe";
  ASSERT_TRUE(WriteBytes(target, "old"));
  ASSERT_TRUE(MoveCheckedFile(checked, target));
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(ReadBytes(target), "checked bytes");
  EXPECT_FALSE(DeleteFileW(target.c_str()));
  checked.file.Reset();
  EXPECT_TRUE(DeleteFileW(target.c_str()));
}

TEST(CheckedFile, DeletedThroughItsHandleAndNeverALink) {
  ScratchFolder scratch;
  const std::wstring path = scratch / L"bad.exe";
  ASSERT_TRUE(WriteBytes(path, "bad"));
  {
    CheckedFile checked = OpenCheckedFile(path);
    ASSERT_TRUE(checked.file);
    EXPECT_TRUE(DeleteCheckedFile(checked));
  }
  EXPECT_FALSE(Exists(path));

  // Wine shows a Unix link to a file as the file itself; a link to a folder shows.
  const std::wstring real = scratch / L"real";
  ASSERT_TRUE(CreateDirectoryW(real.c_str(), nullptr));
  ASSERT_TRUE(MakeUnixLink(real, scratch / L"link.exe"));
  const CheckedFile link = OpenCheckedFile(scratch / L"link.exe");
  EXPECT_FALSE(link.file);
  EXPECT_NE(link.error, 0u);
  EXPECT_TRUE(link.digest.empty());
  EXPECT_FALSE(OpenCheckedFile(scratch.Path()).file);  // a folder
  const CheckedFile missing = OpenCheckedFile(scratch / L"missing.exe");
  EXPECT_EQ(missing.error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}


TEST(CopyToCheckedFile, CopiesHashesAndHoldsTheCopy) {
  ScratchFolder scratch;
  // Sizes around the copy's blocks: empty, one byte, a block less, one, one more, several; a
  // large one before small ones, so that a hasher that kept anything of its last file shows.
  const size_t sizes[] = {0, 1, 65535, 65536, 65537, 3 * 65536 + 5, 2, 65535};
  // Each copy with a hasher of its own, and all of them with one hasher, as a staging thread does.
  FileHasher shared;
  for (const bool reuse : {false, true}) {
    for (size_t size : sizes) {
      SCOPED_TRACE(std::string(reuse ? "one hasher, " : "own hasher, ") + std::to_string(size));
      std::string bytes(size, '\0');
      for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 + size);
      const std::wstring source = scratch / testing_support::UniqueName(L"download");
      const std::wstring copy = scratch / testing_support::UniqueName(L"staged");
      ASSERT_TRUE(WriteBytes(source, bytes));
      CheckedFile checked = reuse ? CopyToCheckedFile(source, copy, shared) : CopyToCheckedFile(source, copy);
      ASSERT_TRUE(checked.file);
      EXPECT_EQ(checked.error, 0u);
      EXPECT_EQ(checked.digest, HashBytes(bytes));
      EXPECT_EQ(ReadBytes(copy), bytes);
      EXPECT_EQ(ReadBytes(source), bytes);  // the download stays as it was

      const Interference tried = TryToChange(scratch, copy);
      EXPECT_FALSE(tried.opensForWriting);
      EXPECT_FALSE(tried.deletes);
      EXPECT_FALSE(tried.renames);

      const std::wstring target = scratch / testing_support::UniqueName(L"installed");
      ASSERT_TRUE(WriteBytes(target, "old"));
      ASSERT_TRUE(MoveCheckedFile(checked, target));
      EXPECT_FALSE(Exists(copy));
      EXPECT_EQ(ReadBytes(target), bytes);
    }
  }
}

TEST(CopyToCheckedFile, ReplacesAnEarlierCopyButNeverALink) {
  ScratchFolder scratch;
  const std::wstring source = scratch / L"download.dll";
  ASSERT_TRUE(WriteBytes(source, "new bytes"));

  // An earlier copy at the place is replaced, not appended to.
  const std::wstring copy = scratch / L"staged.dll";
  ASSERT_TRUE(WriteBytes(copy, "an earlier, longer copy of the file"));
  {
    const CheckedFile checked = CopyToCheckedFile(source, copy);
    ASSERT_TRUE(checked.file);
    EXPECT_EQ(checked.digest, HashBytes("new bytes"));
  }
  EXPECT_EQ(ReadBytes(copy), "new bytes");

  // A link in the place is neither written through nor deleted: the copy cannot be made. (Wine
  // shows a Unix link to a folder as a reparse point; one to a file looks like the file itself.)
  const std::wstring elsewhere = scratch / L"elsewhere";
  ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(elsewhere + L"\\kept.dll", "not to be touched"));
  const std::wstring linked = scratch / L"linked.dll";
  ASSERT_TRUE(MakeUnixLink(elsewhere, linked));
  const CheckedFile refused = CopyToCheckedFile(source, linked);
  EXPECT_FALSE(refused.file);
  EXPECT_EQ(refused.error, static_cast<DWORD>(ERROR_CANT_ACCESS_FILE));
  EXPECT_TRUE(GetFileAttributesW(linked.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(ReadBytes(elsewhere + L"\\kept.dll"), "not to be touched");
}

TEST(CopyToCheckedFile, AFailedCopyLeavesNothingBehind) {
  ScratchFolder scratch;
  const std::wstring source = scratch / L"download.dll";
  ASSERT_TRUE(WriteBytes(source, "bytes"));
  const std::wstring folder = scratch / L"a folder";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  struct Case {
    const char* name;
    std::wstring source;
    std::wstring copy;
  };
  const Case cases[] = {
      {"no download", scratch / L"missing.dll", scratch / L"staged-1.dll"},
      {"no folder for the copy", source, scratch / L"missing\\staged.dll"},
      {"a folder in the copy's place", source, folder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckedFile checked = CopyToCheckedFile(c.source, c.copy);
    EXPECT_FALSE(checked.file);
    EXPECT_NE(checked.error, 0u);
    EXPECT_TRUE(checked.digest.empty());
  }
  EXPECT_FALSE(Exists(scratch / L"staged-1.dll"));
  EXPECT_TRUE(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY);  // left as it was
}

// Names in a folder, "." and ".." left out.
std::vector<std::wstring> Entries(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data = {};
  const shared::UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
  if (!find) return names;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find.Get(), &data));
  return names;
}

TEST(CopyCheckedFileTo, WritesBesideTheTargetAndRenamesOnlyWhenAllBytesAreThere) {
  // Across volumes a held file is copied out. The copy used to truncate the installed file
  // first, so a copy that failed half way destroyed the old file.
  ScratchFolder scratch;
  const std::wstring staged = scratch / L"staged.dll";
  const std::wstring target = scratch / L"installed\\program.dll";
  ASSERT_TRUE(CreateDirectoryW((scratch / L"installed").c_str(), nullptr));
  const std::string bytes = "new bytes " + std::string(200000, 'n');  // more than one block
  ASSERT_TRUE(WriteBytes(staged, bytes));
  struct Case {
    const char* why;
    DWORD access;  // the held handle's access: without reading, the copy fails after it began
    bool copied;
  };
  const Case cases[] = {
      {"the held bytes cannot be read: the old file stays whole", DELETE, false},
      {"every byte arrives: the new file takes the old one's place", GENERIC_READ | DELETE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(WriteBytes(target, "old bytes"));
    CheckedFile checked;
    checked.file = FileHandle(CreateFileW(staged.c_str(), c.access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(checked.file);
    EXPECT_EQ(CopyCheckedFileTo(checked, target), c.copied);
    EXPECT_EQ(ReadBytes(target), c.copied ? bytes : "old bytes");
    // Nothing half-written is left beside the target.
    EXPECT_EQ(Entries(scratch / L"installed"), std::vector<std::wstring>{L"program.dll"});
  }
  // A target the system will not replace (a program holds it without sharing its deletion)
  // stays as it was too.
  ASSERT_TRUE(WriteBytes(target, "old bytes"));
  const UniqueFile holder(CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_NE(holder.Get(), INVALID_HANDLE_VALUE);
  CheckedFile checked = OpenCheckedFile(staged);
  ASSERT_TRUE(checked.file);
  EXPECT_FALSE(CopyCheckedFileTo(checked, target));
  EXPECT_EQ(ReadBytes(target), "old bytes");
  EXPECT_EQ(Entries(scratch / L"installed"), std::vector<std::wstring>{L"program.dll"});
}

TEST(StageCopies, HoldsEveryCopyInOrderOrNone) {
  ScratchFolder scratch;
  const std::wstring from = scratch / L"from";
  const std::wstring secure = scratch / L"secure";
  ASSERT_TRUE(CreateDirectoryW(from.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(secure.c_str(), nullptr));
  std::vector<CopyToStage> copies;
  for (int i = 0; i < 40; ++i) {
    const std::wstring name = L"file" + std::to_wstring(i) + L".dll";
    const std::string bytes = "bytes of file " + std::to_string(i) + std::string(static_cast<size_t>(i) * 1000, 'x');
    ASSERT_TRUE(WriteBytes(from + L"\\" + name, bytes));
    copies.push_back({from + L"\\" + name, secure + L"\\" + name, HexDigest(HashBytes(bytes))});
  }
  {
    std::optional<std::vector<CheckedFile>> held = StageCopies(copies);
    ASSERT_TRUE(held);
    ASSERT_EQ(held->size(), copies.size());
    for (size_t i = 0; i < copies.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE((*held)[i].file);
      EXPECT_EQ(HexDigest((*held)[i].digest), copies[i].hash);  // each in its own slot
      EXPECT_EQ(ReadBytes(copies[i].copy), ReadBytes(copies[i].source));
    }
  }

  // One download changed after its check: nothing is held and its copy is gone.
  ASSERT_TRUE(WriteBytes(copies[17].source, "changed"));
  EXPECT_FALSE(StageCopies(copies));
  EXPECT_FALSE(Exists(copies[17].copy));
  EXPECT_TRUE(StageCopies({}));  // nothing to stage is no failure
}

}  // namespace
