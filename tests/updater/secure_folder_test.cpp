#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <winternl.h>

#include "owners/kernel.h"
#include "shared/handles.h"
#include "tests/support/scratch.h"
#include "tests/support/unix_link.h"
#include "updater/crypto/hash.h"
#include "updater/staging/secure_folder.h"

using namespace freshen;
using namespace shared;
using testing_support::ReadBytes;
using owners::UniqueLocalMemory;
using testing_support::MakeUnixLink;
using testing_support::ScratchFolder;
using testing_support::WriteBytes;

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The entries of a folder whose name begins with the stem, other than the stem itself.
std::vector<std::wstring> MovedAside(const std::wstring& folder, const std::wstring& stem) {
  std::vector<std::wstring> found;
  WIN32_FIND_DATAW data = {};
  const UniqueFind find(FindFirstFileW((folder + L"\\" + stem + L".moved-*").c_str(), &data));
  if (!find) return found;
  do found.push_back(folder + L"\\" + data.cFileName);
  while (FindNextFileW(find.Get(), &data));
  return found;
}

bool IsSecure(const std::wstring& path) {
  FolderFacts facts;
  return ReadFolderFacts(path, facts) && SecureFolderVerdict(facts);
}

TEST(SecureFolderVerdict, OwnerListAndLinksDecide) {
  const AceFacts systemFull{AceKind::Allow, AceTrustee::Trusted, FILE_ALL_ACCESS};
  const AceFacts othersRead{AceKind::Allow, AceTrustee::Other, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE};
  struct Case {
    const char* what;
    FolderFacts facts;
    bool secure;
  };
  const auto other = [](ACCESS_MASK mask) { return AceFacts{AceKind::Allow, AceTrustee::Other, mask}; };
  const Case cases[] = {
      {"owned by the trusted, only they write, others read", {true, false, true, true, {systemFull, othersRead}}, true},
      {"an empty list lets nobody in", {true, false, true, true, {}}, true},
      {"no list at all lets everybody in", {true, false, true, false, {}}, false},
      {"owned by somebody else", {true, false, false, true, {systemFull}}, false},
      {"a link or junction", {true, true, true, true, {systemFull}}, false},
      {"a file, not a folder", {false, false, true, true, {systemFull}}, false},
      {"others may add files", {true, false, true, true, {systemFull, other(FILE_ADD_FILE)}}, false},
      {"others may add folders", {true, false, true, true, {systemFull, other(FILE_ADD_SUBDIRECTORY)}}, false},
      {"others may delete entries", {true, false, true, true, {systemFull, other(FILE_DELETE_CHILD)}}, false},
      {"others may rename the folder", {true, false, true, true, {systemFull, other(DELETE)}}, false},
      {"others may change the list", {true, false, true, true, {systemFull, other(WRITE_DAC)}}, false},
      {"others may take ownership", {true, false, true, true, {systemFull, other(WRITE_OWNER)}}, false},
      {"generic write", {true, false, true, true, {systemFull, other(GENERIC_WRITE)}}, false},
      {"generic all", {true, false, true, true, {systemFull, other(GENERIC_ALL)}}, false},
      {"a denial first does not excuse a later grant",
       {true, false, true, true, {{AceKind::Deny, AceTrustee::Other, FILE_ALL_ACCESS}, other(FILE_ADD_FILE)}}, false},
      {"denials of others are harmless",
       {true, false, true, true, {systemFull, {AceKind::Deny, AceTrustee::Other, FILE_ALL_ACCESS}}}, true},
      {"entries that grant nothing are ignored",
       {true, false, true, true, {systemFull, {AceKind::Other, AceTrustee::Other, FILE_ALL_ACCESS}}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SecureFolderVerdict(c.facts), c.secure);
  }
  // The three-input form.
  EXPECT_TRUE(SecureFolderVerdict(true, true, false));
  EXPECT_FALSE(SecureFolderVerdict(false, true, false));
  EXPECT_FALSE(SecureFolderVerdict(true, false, false));
  EXPECT_FALSE(SecureFolderVerdict(true, true, true));
}

TEST(PrivateFolderVerdict, TheProcessUsersOwnFolderIsPrivateToo) {
  // Downloads may stay in the user's own temporary folder: nobody less trusted than the run
  // itself can put anything there.
  const AceFacts systemFull{AceKind::Allow, AceTrustee::Trusted, FILE_ALL_ACCESS};
  const AceFacts selfFull{AceKind::Allow, AceTrustee::Self, FILE_ALL_ACCESS};
  const auto other = [](ACCESS_MASK mask) { return AceFacts{AceKind::Allow, AceTrustee::Other, mask}; };
  const AceFacts usersAdd = other(FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | SYNCHRONIZE);
  struct Case {
    const char* why;
    FolderFacts facts;
    bool isPrivate;
    bool secure;
  };
  const Case cases[] = {
      {"a user's own temporary folder", {true, false, false, true, {systemFull, selfFull}, true}, true, false},
      {"owned by the trusted, the user may write", {true, false, true, true, {systemFull, selfFull}}, true, false},
      {"the secure folder itself", {true, false, true, true, {systemFull}}, true, true},
      {"the Windows folder's Temp: users may add entries",
       {true, false, true, true, {systemFull, usersAdd}}, false, false},
      {"others may only read", {true, false, false, true, {selfFull, other(FILE_GENERIC_READ)}, true}, true, false},
      {"owned by somebody else", {true, false, false, true, {systemFull, selfFull}}, false, false},
      {"no list at all", {true, false, false, false, {}, true}, false, false},
      {"a link or junction: what it points to is not judged", {true, true, true, true, {systemFull}}, false, false},
      {"a file", {false, false, true, true, {systemFull}}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(PrivateFolderVerdict(c.facts), c.isPrivate);
    EXPECT_EQ(SecureFolderVerdict(c.facts), c.secure);
  }
}

TEST(OpenEntryItself, AsksForNoMoreThanTheRightsGiven) {
  // Regression: moving an unsafe folder aside opened it with the rights to read its attributes
  // and to wait on it besides the right to delete it, so a folder whose list grants the
  // Administrators nothing (but whose parent lets them delete entries) stopped every run.
  // Under Wine access lists never refuse an open, so the rights the handle holds show it.
  ScratchFolder scratch;
  const std::wstring folder = scratch / L"unsafe";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const freshen::UniqueHandle entry = OpenEntryItself(folder, DELETE);
  ASSERT_TRUE(entry);
  PUBLIC_OBJECT_BASIC_INFORMATION basic = {};
  ASSERT_TRUE(NT_SUCCESS(NtQueryObject(entry.Get(), ObjectBasicInformation, &basic, sizeof basic, nullptr)));
  EXPECT_EQ(basic.GrantedAccess, static_cast<ACCESS_MASK>(DELETE));
  // That is enough to move it aside: the secure folder then takes its place.
  ASSERT_TRUE(WriteBytes(folder + L"\\planted.dll", "planted"));
  ASSERT_TRUE(SetNamedSecurityInfoW(const_cast<wchar_t*>(folder.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS);  // no list: unsafe
  ASSERT_FALSE(IsSecure(folder));
  ASSERT_TRUE(EnsureSecureFolder(folder));
  EXPECT_TRUE(IsSecure(folder));
  EXPECT_FALSE(Exists(folder + L"\\planted.dll"));
  EXPECT_EQ(MovedAside(scratch.Path(), L"unsafe").size(), 1u);
}

TEST(OpenEntryItself, NeverHandsOutWhatALinkPointsTo) {
  ScratchFolder scratch;
  const std::wstring target = scratch / L"elsewhere";
  ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(target + L"\\kept.dll", "kept"));
  const std::wstring link = scratch / L"link";
  ASSERT_TRUE(MakeUnixLink(target, link));
  // On Windows the handle is the link's own. Wine opens the target of a Unix symbolic link:
  // there nothing is handed out, and nothing is removed.
  const freshen::UniqueHandle entry = OpenEntryItself(link, DELETE);
  if (entry) {
    BY_HANDLE_FILE_INFORMATION info = {};
    EXPECT_FALSE(GetFileInformationByHandle(entry.Get(), &info) &&
                 (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0);
  }
  if (RemoveLinkItself(link)) {
    EXPECT_FALSE(Exists(link));
  }
  EXPECT_EQ(ReadBytes(target + L"\\kept.dll"), "kept");
  EXPECT_FALSE(RemoveLinkItself(target));  // a real folder is no link
  EXPECT_TRUE(Exists(target));
}

TEST(EnsureSecureFolder, MakesAMissingFolderAndKeepsAGoodOne) {
  ScratchFolder scratch;
  const std::wstring secure = scratch / L"secure";
  ASSERT_TRUE(EnsureSecureFolder(secure));
  EXPECT_TRUE(IsSecure(secure));
  ASSERT_TRUE(WriteBytes(secure + L"\\kept.txt", "kept"));
  ASSERT_TRUE(EnsureSecureFolder(secure));
  EXPECT_EQ(ReadBytes(secure + L"\\kept.txt"), "kept");
  EXPECT_TRUE(MovedAside(scratch.Path(), L"secure").empty());
  // Whatever the folder stores of its own list, the one it was made with is protected.
  UniqueLocalMemory descriptor;
  PACL dacl = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(secure.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                  nullptr, descriptor.Put()),
            ERROR_SUCCESS);
  EXPECT_NE(dacl, nullptr);
}

TEST(EnsureSecureFolder, MovesAsideWhatIsInTheWay) {
  ScratchFolder scratch;
  struct Case {
    const char* what;
    bool (*make)(const ScratchFolder& scratch, const std::wstring& path);
  };
  const Case cases[] = {
      {"a file", [](const ScratchFolder&, const std::wstring& path) { return WriteBytes(path, "file"); }},
      {"a folder everybody may write",
       [](const ScratchFolder&, const std::wstring& path) {
         if (!CreateDirectoryW(path.c_str(), nullptr) || !WriteBytes(path + L"\\planted.dll", "planted")) return false;
         UniqueLocalMemory raw;
         if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;WD)(A;OICI;FA;;;SY)",
                                                                   SDDL_REVISION_1, raw.Put(), nullptr)) {
           return false;
         }
         BOOL present = FALSE, defaulted = FALSE;
         PACL dacl = nullptr;
         GetSecurityDescriptorDacl(raw.Get(), &present, &dacl, &defaulted);
         const DWORD set = SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                                 nullptr, nullptr, dacl, nullptr);
         return set == ERROR_SUCCESS && !IsSecure(path);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring path = scratch / testing_support::UniqueName(L"secure");
    ASSERT_TRUE(c.make(scratch, path));
    const std::wstring stem = path.substr(scratch.Path().size() + 1);
    ASSERT_TRUE(EnsureSecureFolder(path));
    EXPECT_TRUE(IsSecure(path));
    EXPECT_EQ(MovedAside(scratch.Path(), stem).size(), 1u);
    // A fresh, empty folder: nothing planted came along.
    EXPECT_FALSE(Exists(path + L"\\planted.dll"));
  }
}

TEST(EnsureSecureFolder, NeverFollowsALinkInTheWay) {
  // On Windows the link itself is moved aside. Wine shows a Unix symbolic link to a folder as a
  // reparse point but moves, deletes and opens its target instead: there the folder is refused.
  // Either way the link's target is neither used, nor moved, nor written.
  ScratchFolder scratch;
  const std::wstring target = scratch / L"elsewhere";
  ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(target + L"\\planted.dll", "planted"));
  const std::wstring path = scratch / L"secure";
  ASSERT_TRUE(MakeUnixLink(target, path));
  FolderFacts facts;
  ASSERT_TRUE(ReadFolderFacts(path, facts));
  EXPECT_TRUE(facts.isReparsePoint);
  EXPECT_FALSE(SecureFolderVerdict(facts));
  if (EnsureSecureFolder(path)) {
    EXPECT_TRUE(IsSecure(path));
    EXPECT_EQ(MovedAside(scratch.Path(), L"secure").size(), 1u);
  }
  EXPECT_EQ(ReadBytes(target + L"\\planted.dll"), "planted");
  // Nothing new inside the target: it was not taken for the secure folder.
  WIN32_FIND_DATAW data = {};
  UniqueFind find(FindFirstFileW((target + L"\\*").c_str(), &data));
  ASSERT_NE(find.Get(), INVALID_HANDLE_VALUE);
  int entries = 0;
  do ++entries;
  while (FindNextFileW(find.Get(), &data));
  find.Reset();
  EXPECT_EQ(entries, 3);  // ".", ".." and planted.dll
}

TEST(ClaimSecureFolder, TakesAFreshFolderOfItsOwnWhenTheNameIsHeldByAnother) {
  // Regression: anybody may create entries in the Windows folder's Temp; something at the fixed
  // name that could not be moved aside (here a file held open without sharing its deletion)
  // ended every update with "Failed to secure update files".
  ScratchFolder scratch;
  const std::wstring good = scratch / L"good";
  EXPECT_EQ(ClaimSecureFolder(good), good);  // made there
  EXPECT_EQ(ClaimSecureFolder(good), good);  // and kept
  EXPECT_TRUE(IsSecure(good));

  const std::wstring taken = scratch / L"taken";
  ASSERT_TRUE(WriteBytes(taken, "somebody else's"));
  const UniqueFile held(CreateFileW(taken.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_NE(held.Get(), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(EnsureSecureFolder(taken));
  const std::wstring first = ClaimSecureFolder(taken);
  const std::wstring second = ClaimSecureFolder(taken);
  for (const std::wstring& fresh : {first, second}) {
    EXPECT_EQ(fresh.rfind(taken + L"-", 0), 0u) << testing::PrintToString(fresh);
    EXPECT_EQ(fresh.size(), taken.size() + 17);  // "-" and sixteen random digits
    EXPECT_TRUE(IsSecure(fresh));
  }
  EXPECT_NE(first, second);  // a name nobody could take first is never one used before
  EXPECT_EQ(ReadBytes(taken), "somebody else's");
}

TEST(CreateSecureSubfolder, CreatesLevelsButNeverThroughALink) {
  ScratchFolder scratch;
  const std::wstring secure = scratch / L"secure";
  ASSERT_TRUE(EnsureSecureFolder(secure));
  EXPECT_TRUE(CreateSecureSubfolder(secure, L"a\\b\\\\c\\"));
  EXPECT_TRUE(Exists(secure + L"\\a\\b\\c"));
  EXPECT_TRUE(CreateSecureSubfolder(secure, L"a\\b"));  // existing levels are fine
  EXPECT_TRUE(CreateSecureSubfolder(secure, L""));

  const std::wstring elsewhere = scratch / L"elsewhere";
  ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
  ASSERT_TRUE(MakeUnixLink(elsewhere, secure + L"\\linked"));
  ASSERT_TRUE(WriteBytes(secure + L"\\file", "x"));
  const wchar_t* refused[] = {L"linked", L"linked\\deeper", L"file\\x", L"..\\outside", L"a\\.\\b",
                              L"a\\..\\..\\outside", L"c:x", L"a/b"};
  for (const wchar_t* relative : refused) {
    SCOPED_TRACE(std::wstring(relative).size());
    EXPECT_FALSE(CreateSecureSubfolder(secure, relative));
  }
  EXPECT_FALSE(Exists(elsewhere + L"\\deeper"));
  EXPECT_FALSE(Exists(scratch / L"outside"));
}

}  // namespace
