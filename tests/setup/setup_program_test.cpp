// The built VelmoraDodududi-Setup.exe as a file: the payloads it carries, the libraries it
// imports, and which libraries it loads when it is started beside planted ones.

#include <gtest/gtest.h>

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "owners/crypto.h"
#include "shared/files.h"
#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/text.h"
#include "tests/support/scratch.h"

using namespace shared;

namespace {

using testing_support::ReadBytes;

std::wstring BinFolder() { return testing_support::TestProgramFolder() + L"\\..\\bin"; }
std::wstring SetupPath() { return BinFolder() + L"\\VelmoraDodududi-Setup.exe"; }

std::string ResourceBytes(HMODULE module, int id) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_RCDATA);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const char* data = static_cast<const char*>(LockResource(loaded));
  return data ? std::string(data, SizeofResource(module, found)) : std::string();
}

std::string Sha256Hex(const std::string& bytes) {
  owners::UniqueAlgorithm algorithm;
  if (BCryptOpenAlgorithmProvider(algorithm.Put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return {};
  owners::UniqueHash hash;
  if (BCryptCreateHash(algorithm.Get(), hash.Put(), nullptr, 0, nullptr, 0, 0) != 0) return {};
  BCryptHashData(hash.Get(), reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), static_cast<ULONG>(bytes.size()), 0);
  unsigned char digest[32] = {};
  if (BCryptFinishHash(hash.Get(), digest, sizeof digest, 0) != 0) return {};
  std::string hex;
  for (unsigned char b : digest) {
    const char* digits = "0123456789abcdef";
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

TEST(SetupPayloads, CarriesTheLauncherTheInstallerAndNoticesNamingItsDigest) {
  UniqueLibrary image(LoadLibraryExW(SetupPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  ASSERT_TRUE(image);
  const std::string launcher = ResourceBytes(image.Get(), 101);
  const std::string installer = ResourceBytes(image.Get(), 102);
  const std::string notices = ResourceBytes(image.Get(), 103);
  EXPECT_EQ(launcher, ReadBytes(BinFolder() + L"\\VelmoraDodududi.exe"));
  ASSERT_FALSE(installer.empty());
  EXPECT_EQ(installer.substr(0, 2), "MZ");
  ASSERT_FALSE(notices.empty());

  // Plain ASCII, LF line ends, no byte-order mark.
  EXPECT_TRUE(std::all_of(notices.begin(), notices.end(), [](char c) {
    return c == '\n' || (c >= 0x20 && c < 0x7f);
  })) << "only printable ASCII and LF";
  // The digest line is worked out by the build from the very file carried.
  const std::string digest = Sha256Hex(installer);
  ASSERT_EQ(digest.size(), 64u);
  EXPECT_NE(notices.find("\n" + digest + "\n"), std::string::npos) << notices;
  for (const char* needed : {"Cloister Classic 5.74.1", "Licence:", "Cloister-Classic-x64-v5.74.1.exe",
                             "only when this setup program installed it", "not affiliated"}) {
    EXPECT_NE(notices.find(needed), std::string::npos) << needed;
  }
}

// The names in a PE file's import and delay-import tables, in lower case.
std::set<std::string> ImportedLibraries(const std::string& file) {
  std::set<std::string> names;
  if (file.size() < sizeof(IMAGE_DOS_HEADER)) return names;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(file.data());
  if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew <= 0 ||
      static_cast<size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS64) > file.size()) {
    return names;
  }
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(file.data() + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) return names;
  const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
  auto offsetOf = [&](DWORD rva) -> size_t {
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
      const IMAGE_SECTION_HEADER& s = sections[i];
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + std::max(s.Misc.VirtualSize, s.SizeOfRawData)) {
        return rva - s.VirtualAddress + s.PointerToRawData;
      }
    }
    return file.size();
  };
  auto nameAt = [&](DWORD rva) {
    std::string name;
    for (size_t at = offsetOf(rva); at < file.size() && file[at]; ++at) {
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(file[at])));
    }
    return name;
  };
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (size_t at = offsetOf(imports.VirtualAddress);
       imports.VirtualAddress && at + sizeof(IMAGE_IMPORT_DESCRIPTOR) <= file.size(); at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(file.data() + at);
    if (entry->Name == 0) break;
    const std::string library = nameAt(entry->Name);
    names.insert(library);
    // The functions imported by name, as "library!function".
    const DWORD thunks = entry->OriginalFirstThunk ? entry->OriginalFirstThunk : entry->FirstThunk;
    for (size_t t = offsetOf(thunks); thunks && t + sizeof(ULONGLONG) <= file.size(); t += sizeof(ULONGLONG)) {
      const ULONGLONG thunk = *reinterpret_cast<const ULONGLONG*>(file.data() + t);
      if (thunk == 0) break;
      if (thunk & IMAGE_ORDINAL_FLAG64) continue;
      std::string function;
      for (size_t c = offsetOf(static_cast<DWORD>(thunk)) + 2; c < file.size() && file[c]; ++c) function += file[c];
      names.insert(library + "!" + function);
    }
  }
  const IMAGE_DATA_DIRECTORY& delayed = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT];
  for (size_t at = offsetOf(delayed.VirtualAddress);
       delayed.VirtualAddress && at + sizeof(IMAGE_DELAYLOAD_DESCRIPTOR) <= file.size();
       at += sizeof(IMAGE_DELAYLOAD_DESCRIPTOR)) {
    const auto* entry = reinterpret_cast<const IMAGE_DELAYLOAD_DESCRIPTOR*>(file.data() + at);
    if (entry->DllNameRVA == 0) break;
    names.insert("delay:" + nameAt(entry->DllNameRVA));
  }
  return names;
}

TEST(SetupImports, OnlyLibrariesWindowsAlwaysTakesFromItsSystemFolder) {
  // The KnownDLLs of Windows 10, plus ntdll and kernelbase: Windows loads these from the
  // system folder whatever lies beside the program.
  const std::set<std::string> known = {
      "advapi32.dll", "clbcatq.dll",  "combase.dll",  "comdlg32.dll", "coml2.dll",    "difxapi.dll",
      "gdi32.dll",    "gdiplus.dll",  "imagehlp.dll", "imm32.dll",    "kernel32.dll", "msctf.dll",
      "msvcrt.dll",   "normaliz.dll", "nsi.dll",      "ole32.dll",    "oleaut32.dll", "psapi.dll",
      "rpcrt4.dll",   "sechost.dll",  "setupapi.dll", "shcore.dll",   "shell32.dll",  "shlwapi.dll",
      "user32.dll",   "wldap32.dll",  "ws2_32.dll",   "ntdll.dll",    "kernelbase.dll"};
  const std::set<std::string> imported = ImportedLibraries(ReadBytes(SetupPath()));
  ASSERT_FALSE(imported.empty());
  EXPECT_TRUE(imported.count("kernel32.dll"));
  for (const std::string& name : imported) {
    if (name.find('!') != std::string::npos) continue;
    EXPECT_TRUE(known.count(name) || name.rfind("wow64", 0) == 0) << name << " is not a known system library";
  }
  // Everything loaded after the start comes from the system folder only: the program sets that
  // first thing. (Under Wine no library of a system name is ever taken from beside a program
  // after its start, so the planted-library case below cannot show this call missing.)
  EXPECT_TRUE(imported.count("kernel32.dll!SetDefaultDllDirectories"));
}

TEST(SetupImports, TheCheckSeesALibraryOutsideTheList) {
  // The launcher's tests link version.dll, which is not on the list: the reader finds it.
  const std::set<std::string> imported =
      ImportedLibraries(ReadBytes(testing_support::TestProgramFolder() + L"\\ui_resource_tests.exe"));
  EXPECT_TRUE(imported.count("version.dll"));
}

// Libraries a program of this kind may get loaded by name after its start, by the toolkit or by
// the system's own libraries on its behalf; none is on the KnownDLLs list. (A KnownDLL such as
// shcore.dll is left out: Windows never takes one from beside a program, but Wine, which keeps
// no such list, resolves its own libraries' imports of it from the program's folder before the
// program's first instruction runs.)
const wchar_t* const kPlantedNames[] = {
    L"uxtheme.dll",  L"version.dll",  L"comctl32.dll", L"dwmapi.dll",   L"cryptbase.dll", L"winmm.dll",
    L"propsys.dll",  L"profapi.dll",  L"userenv.dll",  L"wtsapi32.dll", L"dbghelp.dll",   L"msimg32.dll",
    L"sspicli.dll",  L"cryptsp.dll",  L"ntmarta.dll",  L"urlmon.dll",   L"netapi32.dll",  L"mpr.dll",
    L"oleacc.dll",   L"dwrite.dll",   L"winspool.drv", L"hid.dll",      L"wintrust.dll",  L"crypt32.dll",
    L"secur32.dll",  L"iphlpapi.dll", L"textshaping.dll", L"windows.storage.dll"};

HWND WaitForSetupWindow(DWORD processId) {
  for (int i = 0; i < 300; ++i) {
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, L"VelmoraDodududiPage", nullptr)) != nullptr) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner == processId && IsWindowVisible(window)) return window;
    }
    Sleep(100);
  }
  return nullptr;
}

TEST(SetupLibraries, NoLibraryPlantedBesideTheSetupOrInTheWorkingFolderLoads) {
  testing_support::ScratchFolder downloads;
  testing_support::ScratchFolder working;
  const std::wstring setup = downloads / L"VelmoraDodududi-Setup.exe";
  ASSERT_TRUE(CopyFileW(SetupPath().c_str(), setup.c_str(), FALSE));
  const std::wstring planted = testing_support::TestProgramFolder() + L"\\planted_library.dll";
  for (const wchar_t* name : kPlantedNames) {
    ASSERT_TRUE(CopyFileW(planted.c_str(), (downloads / name).c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(planted.c_str(), (working / name).c_str(), FALSE));
  }

  // The setup page as a person starts it from the downloads folder, then closed.
  STARTUPINFOW startup = {sizeof startup};
  PROCESS_INFORMATION info = {};
  std::wstring commandLine = Quote(setup);
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             working.Path().c_str(), &startup, &info));
  UniqueHandle process(info.hProcess);
  UniqueHandle thread(info.hThread);
  HWND window = WaitForSetupWindow(info.dwProcessId);
  EXPECT_NE(window, nullptr);
  if (window) PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.Get(), 30000) != WAIT_OBJECT_0) TerminateProcess(process.Get(), 1);

  for (const wchar_t* name : kPlantedNames) {
    EXPECT_FALSE(FileExists(downloads / (std::wstring(name) + L".loaded"))) << WideToUtf8(name) << " beside the setup";
    EXPECT_FALSE(FileExists(working / (std::wstring(name) + L".loaded"))) << WideToUtf8(name) << " in the working folder";
  }
}

}  // namespace
