// End to end: a release of the stand-in platform, published with the project's tool, updates
// the installed stand-in platform through Freshen.exe started from the platform's own folder,
// as the platform's interface starts it: changed files replaced, unchanged ones untouched, the
// service stopped and started again, the exit code the number of files installed.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <map>
#include <optional>

#include "owners/kernel.h"
#include "shared/handles.h"
#include "standins/cloister/install.h"
#include "tests/support/scratch.h"
#include "tests/support/unix_link.h"
#include "tests/updater/freshen_test_support.h"
#include "tests/updater/release_test_support.h"
#include "updater/exit_code.h"
#include "updater/staging/secure_folder.h"
#include "updater/system/folders.h"

using namespace shared;

using freshen::ExitCode;
using freshen::ResultOf;
using freshen_testing::RunCaptured;
using freshen_testing::RunResult;
using release_testing::ReleaseFile;
using release_testing::WriteTime;
using testing_support::ReadBytes;
using testing_support::UniqueName;

namespace {

const bool kCleanup = (release_testing::RemoveSecureFolderAtExit(), true);

const std::wstring kFolder = standin::kStandinPlatformFolder;
const std::wstring kUnchanged[] = {L"Portal.exe", L"ClstIni.exe", L"ClstDll.dll", L"DrvCtl.exe", L"Freshen.exe"};

bool ServiceRunning() {
  const UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return false;
  const UniqueService service(OpenServiceW(manager.Get(), L"ClstSvc", SERVICE_QUERY_STATUS));
  SERVICE_STATUS status = {};
  return service && QueryServiceStatus(service.Get(), &status) && status.dwCurrentState == SERVICE_RUNNING;
}

std::optional<std::wstring> Variable(const wchar_t* name) {
  wchar_t value[32768];
  const DWORD length = GetEnvironmentVariableW(name, value, 32768);
  if (length == 0 || length >= 32768) return std::nullopt;
  return std::wstring(value, length);
}

std::wstring WindowsTemp() {
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  return std::wstring(windows) + L"\\Temp";
}

// What a program that runs as SYSTEM finds, as the platform's service and management tools
// run the utility: the Windows folder's Temp is its temporary folder (TMP and TEMP), and
// ordinary users may create entries there. Wine runs services as the prefix's one user, so a
// LocalSystem token cannot be had there; the folders are what such a run differs in, and the
// runs started while this lives inherit them.
class AsSystem {
 public:
  AsSystem() : tmp_(Variable(L"TMP")), temp_(Variable(L"TEMP")) {
    SetEnvironmentVariableW(L"TMP", WindowsTemp().c_str());
    SetEnvironmentVariableW(L"TEMP", WindowsTemp().c_str());
    PACL dacl = nullptr;
    std::wstring folder = WindowsTemp();
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, descriptor_.Put()) != ERROR_SUCCESS) {
      return;
    }
    dacl_ = dacl;
    alignas(SID) unsigned char everyone[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof everyone;
    if (!CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size)) return;
    EXPLICIT_ACCESSW users = {};
    users.grfAccessPermissions = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_TRAVERSE | SYNCHRONIZE;
    users.grfAccessMode = GRANT_ACCESS;
    users.grfInheritance = NO_INHERITANCE;
    users.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    users.Trustee.ptstrName = reinterpret_cast<wchar_t*>(everyone);
    PACL shared = nullptr;
    if (SetEntriesInAclW(1, &users, dacl, &shared) != ERROR_SUCCESS) return;
    const owners::UniqueLocalMemory sharedOwner(shared);
    SetNamedSecurityInfoW(folder.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, shared, nullptr);
  }
  ~AsSystem() {
    if (dacl_) {
      std::wstring folder = WindowsTemp();
      SetNamedSecurityInfoW(folder.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl_, nullptr);
    }
    SetEnvironmentVariableW(L"TMP", tmp_ ? tmp_->c_str() : nullptr);
    SetEnvironmentVariableW(L"TEMP", temp_ ? temp_->c_str() : nullptr);
  }
  AsSystem(const AsSystem&) = delete;
  AsSystem& operator=(const AsSystem&) = delete;

 private:
  std::optional<std::wstring> tmp_, temp_;
  owners::UniqueLocalMemory descriptor_;
  PACL dacl_ = nullptr;
};

class PlatformUpdate : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(standin::InstallStandinPlatform());
    ASSERT_TRUE(CopyFileW(freshen_testing::FreshenExe().c_str(), (kFolder + L"\\Freshen.exe").c_str(), FALSE));
    ASSERT_TRUE(standin::StartStandinService());
    ASSERT_TRUE(release_testing::Publish(software_, L"platform"));
    for (const std::wstring& file : kUnchanged) times_[file] = WriteTime(kFolder + L"\\" + file);
    Sleep(50);
    temp_ = testing_support::TestProgramFolder() + L"\\" + UniqueName(L"freshen-temp");
  }
  void TearDown() override {
    standin::UninstallStandinPlatform();
    testing_support::RemoveTree(temp_);
    testing_support::RemoveTree(kSecuredTemp);
  }
  RunResult Run(const std::wstring& arguments) const {
    return RunCaptured(L"\"" + kFolder + L"\\Freshen.exe\" update " + software_ + L" " + arguments + L" /temp:" + temp_ +
                       L" /embedded");
  }
  // As the platform's tools run it as SYSTEM: no /temp:.
  RunResult RunAsSystem(const std::wstring& arguments) const {
    const AsSystem system;
    return RunCaptured(L"\"" + kFolder + L"\\Freshen.exe\" update " + software_ + L" " + arguments + L" /embedded");
  }
  void ExpectUpdated() const {
    EXPECT_EQ(ReadBytes(kFolder + L"\\ClstSvc.exe"), ReleaseFile(L"platform", L"ClstSvc.exe"));
    EXPECT_EQ(ReadBytes(kFolder + L"\\Contents1.txt"), ReleaseFile(L"platform", L"Contents1.txt"));
    for (const std::wstring& file : kUnchanged) {
      SCOPED_TRACE(release_testing::Narrow(file));
      EXPECT_EQ(WriteTime(kFolder + L"\\" + file), times_.at(file));
    }
    const std::vector<std::wstring> expected = {L"DrvCtl.exe scandll_silent", L"DrvCtl.exe stop ClstSvc",
                                                L"DrvCtl.exe stop ClstDrv", L"DrvCtl.exe stop ClstDrv",
                                                L"DrvCtl.exe start ClstSvc"};
    EXPECT_EQ(standin::ReadCallLog(), expected);
    // The service runs again, from its new program.
    EXPECT_TRUE(ServiceRunning());
  }

  const std::wstring kSecuredTemp = freshen::SecuredTempFolder(freshen::SecureFolder());
  std::wstring software_ = UniqueName(L"cloister");
  std::wstring temp_;
  std::map<std::wstring, unsigned long long> times_;
};

TEST_F(PlatformUpdate, InOneRun) {
  const RunResult run = Run(L"/channel:stable /restart");
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_NE(run.output.find("\tInstalling: ClstSvc.exe ... done\r\n\tInstalling: Contents1.txt ... done\r\n"),
            std::string::npos)
      << run.output;
  ExpectUpdated();
}

TEST_F(PlatformUpdate, InFourSteps) {
  EXPECT_EQ(Run(L"/channel:stable /step:get /restart").exitCode, 0);
  EXPECT_EQ(Run(L"/step:scan /restart").exitCode, 2);
  EXPECT_EQ(Run(L"/step:prepare /restart").exitCode, 2);
  EXPECT_TRUE(standin::ReadCallLog().empty());  // the service is touched only by the apply
  EXPECT_EQ(ReadBytes(kFolder + L"\\Contents1.txt"), "");
  const RunResult apply = Run(L"/step:apply /restart");
  EXPECT_EQ(apply.exitCode, 2) << apply.output;
  ExpectUpdated();
  EXPECT_FALSE(release_testing::Exists(temp_ + L"\\update.json"));
}

}  // namespace

namespace {

bool IsSecure(const std::wstring& path) {
  freshen::FolderFacts facts;
  return freshen::ReadFolderFacts(path, facts) && freshen::SecureFolderVerdict(facts);
}

TEST_F(PlatformUpdate, AsSystemWithoutATempFolder) {
  // Regression: as SYSTEM the default temp folder was the secure folder itself; staging copied
  // each download onto itself and every apply ended with -10.
  const RunResult run = RunAsSystem(L"/channel:stable /restart");
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_EQ(run.output.find("Failed to secure update files"), std::string::npos) << run.output;
  ExpectUpdated();
  // The downloads went to a folder only SYSTEM and the Administrators can write, beside the
  // secure folder, not under the Windows folder's Temp where anybody may create entries.
  EXPECT_TRUE(IsSecure(kSecuredTemp));
  EXPECT_EQ(ReadBytes(kSecuredTemp + L"\\ClstSvc.exe"), ReleaseFile(L"platform", L"ClstSvc.exe"));
}

TEST_F(PlatformUpdate, AsSystemInSteps) {
  // The stored documents lie in the secured folder too, and the later steps find them there.
  EXPECT_EQ(RunAsSystem(L"/channel:stable /step:get").exitCode, 0);
  EXPECT_TRUE(release_testing::Exists(kSecuredTemp + L"\\update.json"));
  EXPECT_FALSE(release_testing::Exists(freshen::SecureFolder() + L"\\update.json"));
  EXPECT_EQ(RunAsSystem(L"/step:prepare").exitCode, 2);
  const RunResult apply = RunAsSystem(L"/step:apply /restart");
  EXPECT_EQ(apply.exitCode, 2) << apply.output;
  ExpectUpdated();
  EXPECT_FALSE(release_testing::Exists(kSecuredTemp + L"\\update.json"));
}

// The fresh folders beside the secured folder for downloads (its name, "-" and a random part).
std::vector<std::wstring> FreshDownloadFolders(const std::wstring& secured) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data = {};
  const UniqueFind find(FindFirstFileW((secured + L"-*").c_str(), &data));
  if (!find) return names;
  do names.push_back(data.cFileName);
  while (FindNextFileW(find.Get(), &data));
  std::sort(names.begin(), names.end());
  return names;
}

// Each case on a freshly installed platform: the update goes on in every one.
class PlatformUpdateWithALinkPlacedFirst : public PlatformUpdate, public testing::WithParamInterface<int> {};

TEST_P(PlatformUpdateWithALinkPlacedFirst, AsSystemNeverWritesThroughIt) {
  // An ordinary user may create entries in the Windows folder's Temp before the run: a link
  // there where the run's folders go must never take its writes elsewhere, nor stop the update.
  const struct {
    const char* why;
    std::wstring folder;
  } cases[] = {
      {"regression: the default temp folder, which was also the staging folder", freshen::SecureFolder()},
      {"the secured folder for downloads and stored documents", kSecuredTemp},
  };
  const auto& c = cases[GetParam()];
  SCOPED_TRACE(c.why);
  testing_support::ScratchFolder scratch;
  const std::wstring target = scratch / L"target";
  ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
  testing_support::RemoveTree(c.folder);
  ASSERT_TRUE(testing_support::MakeUnixLink(target, c.folder));
  const std::vector<std::wstring> freshBefore = FreshDownloadFolders(kSecuredTemp);
  const RunResult run = RunAsSystem(L"/channel:stable");
  // On Windows the link is moved aside. Wine cannot move a Unix link as itself: there the run
  // works in a fresh folder of its own beside it. Regression: that stopped every update (-10).
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_EQ(ReadBytes(kFolder + L"\\ClstSvc.exe"), ReleaseFile(L"platform", L"ClstSvc.exe"));
  EXPECT_EQ(ReadBytes(kFolder + L"\\Contents1.txt"), ReleaseFile(L"platform", L"Contents1.txt"));
  WIN32_FIND_DATAW data = {};
  const UniqueFind find(FindFirstFileW((target + L"\\*").c_str(), &data));
  ASSERT_TRUE(find);
  std::vector<std::wstring> entries;
  do entries.push_back(data.cFileName);
  while (FindNextFileW(find.Get(), &data));
  EXPECT_EQ(entries, (std::vector<std::wstring>{L".", L".."}));
  // Regression: a fresh folder of the run's own was left behind with the whole release's
  // downloads in it, one more with every run while the name stayed taken.
  EXPECT_EQ(FreshDownloadFolders(kSecuredTemp), freshBefore);
  EXPECT_TRUE(testing_support::RemoveUnixLink(c.folder));
}

INSTANTIATE_TEST_SUITE_P(Folders, PlatformUpdateWithALinkPlacedFirst, testing::Values(0, 1));

}  // namespace
