/*
 * Reads facts about the running system and process: the Windows version, the program's folder, who
 * the process token runs as, and the machine's native architecture. The version is read once and
 * kept. The architecture comes first from ntdll's supported-architectures query, whose entries
 * ArchFromMachineEntries maps. When that query is missing or fails, it falls back to
 * GetNativeSystemInfo. MapArch only renames spellings given from outside and detects nothing.
 */
#include "updater/system/system_info.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>

#include "updater/system/owner.h"

namespace freshen {

const OsVersion& RunOsVersion() {
  // The lambda runs on the first call only, and the language makes that one initialization safe
  // between threads; later calls return the kept value.
  static const OsVersion version = [] {
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;  // 276 bytes
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion"));
    // RtlGetVersion reports 0 on success; otherwise info is cleared and GetVersionExW fills it,
    // leaving zeros if that call fails too.
    if (!rtlGetVersion || rtlGetVersion(&info) != 0) {
      info = {};
      info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
      GetVersionExW(&info);
#pragma GCC diagnostic pop
    }
    return OsVersion{info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber};
  }();
  return version;
}

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  const size_t slash = folder.rfind(L'\\');
  // The name after the last backslash is dropped: C:\Tools\run.exe gives C:\Tools, and a path with
  // no backslash is returned whole.
  return slash == std::wstring::npos ? folder : folder.substr(0, slash);
}

bool RunsAsLocalSystem() {
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Put())) return false;
  // TOKEN_USER is followed by the SID it points to; SECURITY_MAX_SID_SIZE covers any SID.
  alignas(TOKEN_USER) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD length = 0;
  if (!GetTokenInformation(token.Get(), TokenUser, buffer, sizeof buffer, &length)) return false;
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  alignas(SID) unsigned char systemSid[SECURITY_MAX_SID_SIZE];
  PSID system = systemSid;
  // Builds the LocalSystem SID by hand: the NT authority with the single sub-authority
  // SECURITY_LOCAL_SYSTEM_RID, set below.
  if (!InitializeSid(system, &ntAuthority, 1)) return false;
  *GetSidSubAuthority(system, 0) = SECURITY_LOCAL_SYSTEM_RID;
  return EqualSid(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, system) != FALSE;
}

bool RunsElevated() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  const UniqueHandle token(raw);
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  return GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size) &&
         elevation.TokenIsElevated != 0;
}

std::wstring MapArch(const std::wstring& given) {
  if (given == L"x86_64") return L"x64";
  if (given == L"i386") return L"x86";
  if (given == L"ARM64" || given == L"A64" || given == L"arm64") return L"a64";
  return given;
}

std::wstring ArchFromMachineEntries(const std::vector<uint32_t>& entries) {
  constexpr uint32_t kNative = 1u << 18;
  for (uint32_t entry : entries) {
    if (!(entry & kNative)) continue;
    // Only the first native entry decides: an unknown machine there gives an empty word, and later
    // entries are not looked at.
    switch (entry & 0xFFFF) {
      case IMAGE_FILE_MACHINE_I386: return L"x86";
      case IMAGE_FILE_MACHINE_AMD64: return L"x64";
      case IMAGE_FILE_MACHINE_ARM64: return L"a64";
      default: return L"";
    }
  }
  return L"";
}

std::wstring ArchFromProcessorArchitecture(unsigned architecture) {
  switch (architecture) {
    case PROCESSOR_ARCHITECTURE_INTEL: return L"x86";
    case PROCESSOR_ARCHITECTURE_AMD64: return L"x64";
    case PROCESSOR_ARCHITECTURE_ARM64: return L"a64";
    default: return L"";
  }
}

std::wstring DetectArch() {
  using QueryFn = NTSTATUS(NTAPI*)(ULONG, PVOID, ULONG, PVOID, ULONG, PULONG);
  auto query = reinterpret_cast<QueryFn>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformationEx"));
  constexpr ULONG kSupportedArchitectures = 181;
  if (query) {
    HANDLE process = GetCurrentProcess();
    uint32_t output[5] = {};
    ULONG returned = 0;
    if (NT_SUCCESS(query(kSupportedArchitectures, &process, sizeof process, output, sizeof output, &returned))) {
      // Entries are counted from the bytes returned and capped at the buffer's five, so 12 bytes
      // give three entries.
      const size_t count = std::min<size_t>(returned / sizeof(uint32_t), 5);
      return ArchFromMachineEntries(std::vector<uint32_t>(output, output + count));
    }
  }
  SYSTEM_INFO info = {};
  GetNativeSystemInfo(&info);
  return ArchFromProcessorArchitecture(info.wProcessorArchitecture);
}

}  // namespace freshen
