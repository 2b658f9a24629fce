// End to end: a release of the stand-in platform, published with the project's tool, updates
// the installed stand-in platform through Freshen.exe started from the platform's own folder,
// as the platform's interface starts it: changed files replaced, unchanged ones untouched, the
// service stopped and started again, the exit code the number of files installed.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>

#include "shared/handles.h"
#include "standins/cloister/install.h"
#include "tests/support/scratch.h"
#include "tests/updater/freshen_test_support.h"
#include "tests/updater/release_test_support.h"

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
  }
  RunResult Run(const std::wstring& arguments) const {
    return RunCaptured(L"\"" + kFolder + L"\\Freshen.exe\" update " + software_ + L" " + arguments + L" /temp:" + temp_ +
                       L" /embedded");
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
