/*
 * Tests the platform helpers of the addon code. MachineArch turns a program's machine code into a
 * word, and FileMachine reads that code from a file's header. FileVersionText reads a file's fixed
 * version. DetectPlatformWords combines these with the given options and a release record into the
 * core arch, agent arch and framework words. The registry tests make real keys through
 * RegistryValue to check that QueryRegistryText reads only HKLM, while IsUninstallEntryKey and
 * QueryUninstallString limit commands to single entries of the uninstall lists.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shared/handles.h"
#include "tests/support/scratch.h"
#include "tests/updater/freshen_test_support.h"
#include "updater/addons/addon_platform.h"
#include "updater/documents/release_records.h"

using namespace shared;

using freshen::DetectPlatformWords;
using freshen::FileMachine;
using freshen::FileVersionText;
using freshen::IsUninstallEntryKey;
using freshen::MachineArch;
using freshen::PlatformWords;
using freshen::QueryRegistryText;
using freshen::QueryUninstallString;
using testing_support::ScratchFolder;
using testing_support::UniqueName;
using testing_support::WriteBytes;

namespace {

// The start of a program file: the DOS header pointing at offset 128, then "PE" 0 0 and the
// machine, padded to the given size.
std::string ProgramHeader(uint16_t machine, size_t size = 128 + 264) {
  std::string bytes(size, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  // Offset 60 holds the header pointer; only its low byte is set, so with the other three zero it
  // reads 128.
  bytes[60] = static_cast<char>(128);
  // Below 134 bytes there is no room for the four signature bytes plus the two machine bytes, so
  // only the DOS part is written.
  if (size >= 134) {
    bytes.replace(128, 4, std::string("PE\0\0", 4));
    // The machine goes in little-endian order, so 0x8664 becomes byte 0x64 at 132 and 0x86 at 133.
    bytes[132] = static_cast<char>(machine & 0xFF);
    bytes[133] = static_cast<char>(machine >> 8);
  }
  return bytes;
}

std::wstring LauncherExe() { return freshen_testing::BuildFolder() + L"\\bin\\VelmoraDodududi.exe"; }

// Only the three known codes get a word; an unknown code, zero and 0xFFFF all give the empty
// string.
TEST(MachineArch, NamesTheThreeMachines) {
  const std::pair<uint16_t, const wchar_t*> cases[] = {
      {0x014C, L"x86"}, {0x8664, L"x64"}, {0xAA64, L"a64"}, {0x01C4, L""}, {0, L""}, {0xFFFF, L""},
  };
  for (const auto& [machine, word] : cases) {
    SCOPED_TRACE(machine);
    EXPECT_EQ(MachineArch(machine), word);
  }
}

TEST(FileMachine, ReadsTheHeaderOrGivesZero) {
  ScratchFolder scratch;
  std::string notMz = ProgramHeader(0x8664);
  notMz[0] = 'X';
  std::string notPe = ProgramHeader(0x8664);
  // Byte 129 is the 'E' of "PE", so the signature no longer matches.
  notPe[129] = 'F';
  struct Case {
    const char* why;
    std::string bytes;
    uint16_t machine;
  };
  const Case cases[] = {
      {"x86", ProgramHeader(0x014C), 0x014C},
      {"arm64", ProgramHeader(0xAA64), 0xAA64},
      {"x64", ProgramHeader(0x8664), 0x8664},
      {"no MZ", notMz, 0},
      {"no PE", notPe, 0},
      {"shorter than 64 bytes", std::string("MZ", 2), 0},
      {"the 264 header bytes do not all arrive", ProgramHeader(0x8664, 128 + 263), 0},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::wstring path = scratch / UniqueName(L"program");
    ASSERT_TRUE(WriteBytes(path, c.bytes));
    EXPECT_EQ(FileMachine(path), c.machine);
  }
  EXPECT_EQ(FileMachine(scratch / L"missing.exe"), 0);
  // This expects the test build itself to be an x64 program.
  EXPECT_EQ(FileMachine(freshen_testing::FreshenExe()), 0x8664);  // a real program of this build
}

TEST(FileVersionText, ReadsTheFixedFileVersion) {
  EXPECT_EQ(FileVersionText(LauncherExe()), L"1.1.0");  // 1.1.0.0: the last part only when not 0
  EXPECT_EQ(FileVersionText(freshen_testing::FreshenExe()), L"");  // no version resource
  EXPECT_EQ(FileVersionText(L"C:\\no\\such\\file.dll"), L"");
}

TEST(DetectPlatformWords, OptionsThenFilesThenRelease) {
  ScratchFolder install;
  ASSERT_TRUE(WriteBytes(install / L"ClstSvc.exe", ProgramHeader(0xAA64)));
  freshen::SRelease release;
  release.agent_arch = L"x86";
  release.framework = L"wx3";

  // Empty option words mean detect from the files; the core arch comes from ClstSvc.exe.
  PlatformWords words = DetectPlatformWords(install.Path(), L"", L"", &release);
  EXPECT_EQ(words.coreArch, L"a64");    // clstsvc.exe, found whatever its letter case
  EXPECT_EQ(words.agentArch, L"x86");   // no ClstMan.exe or ClstCtrl.exe: the release's
  EXPECT_EQ(words.framework, L"wx3");   // no Qt6Core.dll: the release's

  ASSERT_TRUE(WriteBytes(install / L"ClstCtrl.exe", ProgramHeader(0x014C)));
  // With a Qt6Core.dll present, the framework is built from "qt", the file's version text, "_" and
  // the agent arch, giving "qt1.1.0_x86".
  ASSERT_TRUE(CopyFileW(LauncherExe().c_str(), (install / L"Qt6Core.dll").c_str(), FALSE));
  words = DetectPlatformWords(install.Path(), L"", L"", &release);
  EXPECT_EQ(words.agentArch, L"x86");
  EXPECT_EQ(words.framework, L"qt1.1.0_x86");

  ASSERT_TRUE(WriteBytes(install / L"ClstMan.exe", ProgramHeader(0x8664)));  // before ClstCtrl.exe
  // No release is given here, so everything must come from the files; ClstMan.exe's x64 wins and
  // also changes the framework's suffix.
  words = DetectPlatformWords(install.Path(), L"", L"", nullptr);
  EXPECT_EQ(words.agentArch, L"x64");
  EXPECT_EQ(words.framework, L"qt1.1.0_x64");

  // One arch option sets both core and agent arch, and the framework option replaces the detected
  // Qt word.
  words = DetectPlatformWords(install.Path(), L"a64", L"gtk4", &release);
  EXPECT_EQ(words.coreArch, L"a64");
  EXPECT_EQ(words.agentArch, L"a64");
  EXPECT_EQ(words.framework, L"gtk4");

  // A missing folder with no release leaves every word empty instead of failing.
  words = DetectPlatformWords(install / L"missing", L"", L"", nullptr);
  EXPECT_EQ(words.coreArch, L"");
  EXPECT_EQ(words.agentArch, L"");
  EXPECT_EQ(words.framework, L"");
}

TEST(IsUninstallEntryKey, OnlyEntriesOfTheUninstallLists) {
  // Only a key exactly one level below an HKLM Uninstall list, native or WOW6432Node, counts,
  // matched without regard to case; the list itself, deeper keys, HKCU and look-alike names like
  // UninstallX do not.
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool", true},
      {L"hkey_local_machine\\software\\microsoft\\windows\\currentversion\\uninstall\\Tool", true},
      {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool", true},
      {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\", false},
      {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", false},
      {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool\\Deeper", false},
      {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", false},
      {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\exefile\\shell\\open\\command", false},
      {L"HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool", false},
      {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\UninstallX\\Tool", false},
      {L"", false},
  };
  for (const auto& [key, expected] : cases) {
    // The key is a wide string, so it is printed to text for the trace.
    SCOPED_TRACE(testing::PrintToString(std::wstring(key)));
    EXPECT_EQ(IsUninstallEntryKey(key), expected);
  }
}

// Writes a string value below HKLM or HKCU and removes the key again at the end.
class RegistryValue {
 public:
  // Creates or opens the subkey and stores text as REG_SZ; ok_ stays false if either step fails.
  RegistryValue(HKEY root, std::wstring subkey, const std::wstring& name, const std::wstring& text)
      : root_(root), subkey_(std::move(subkey)) {
    UniqueKey key;
    ok_ = RegCreateKeyExW(root_, subkey_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.Put(), nullptr) == ERROR_SUCCESS;
    if (!ok_) return;
    // The size counts the terminating null, so "remove.exe /x" with 13 characters stores 28 bytes.
    ok_ = RegSetValueExW(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  }
  // Removing the key also removes the value, so each test leaves the registry as it found it.
  ~RegistryValue() { RegDeleteKeyW(root_, subkey_.c_str()); }
  bool Ok() const { return ok_; }

 private:
  HKEY root_;
  std::wstring subkey_;
  bool ok_ = false;
};

TEST(QueryRegistryText, ServesOnlyTheLocalMachine) {
  // The same unique entry name under both hives shows which hive is read, since the two values
  // differ.
  const std::wstring entry = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + UniqueName(L"VelmoraQuery");
  const RegistryValue machine(HKEY_LOCAL_MACHINE, entry, L"UninstallString", L"remove.exe /x");
  const RegistryValue user(HKEY_CURRENT_USER, entry, L"UninstallString", L"user.exe");
  const std::wstring other = L"SOFTWARE\\" + UniqueName(L"VelmoraOther");
  const RegistryValue outside(HKEY_LOCAL_MACHINE, other, L"UninstallString", L"other.exe");
  ASSERT_TRUE(machine.Ok() && user.Ok() && outside.Ok());

  EXPECT_EQ(QueryRegistryText(L"HKEY_LOCAL_MACHINE\\" + entry, L"UninstallString"), L"remove.exe /x");
  EXPECT_EQ(QueryRegistryText(L"hkey_local_machine\\" + entry, L"UninstallString"), L"remove.exe /x");
  EXPECT_EQ(QueryRegistryText(L"HKEY_LOCAL_MACHINE\\" + entry, L"Missing"), L"");
  EXPECT_EQ(QueryRegistryText(L"HKEY_CURRENT_USER\\" + entry, L"UninstallString"), L"");  // registered there: missing
  // A root with no subkey gives nothing.
  EXPECT_EQ(QueryRegistryText(L"HKEY_LOCAL_MACHINE", L"UninstallString"), L"");
  // QueryRegistryText reads any HKLM key; only QueryUninstallString limits reads to uninstall
  // entries.
  EXPECT_EQ(QueryRegistryText(L"HKEY_LOCAL_MACHINE\\" + other, L"UninstallString"), L"other.exe");

  EXPECT_EQ(QueryUninstallString(L"HKEY_LOCAL_MACHINE\\" + entry), L"remove.exe /x");
  // Regression: any HKLM key used to be followed, so a document could name another
  // product's command to run.
  EXPECT_EQ(QueryUninstallString(L"HKEY_LOCAL_MACHINE\\" + other), L"");
}

}  // namespace
