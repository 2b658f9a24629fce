#pragma once
// Facts about the running system and program, read once at start-up.

#include <cstdint>
#include <string>
#include <vector>

namespace freshen {

struct OsVersion {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned build = 0;
};

// RtlGetVersion (looked up in ntdll), else GetVersionExW; the answer does not change during
// a run, so it is read on the first call and kept.
const OsVersion& RunOsVersion();

// The running program's folder, without a trailing backslash.
std::wstring ProgramFolder();

// True when the process token's user is LocalSystem; false also when it cannot be read.
bool RunsAsLocalSystem();
// True when the process token is elevated; false also when it cannot be read.
bool RunsElevated();

// The architecture word for a given /arch: value: x86_64, i386 and the ARM64 spellings are
// mapped, anything else is kept.
std::wstring MapArch(const std::wstring& given);
// From the 32-bit entries of the supported-architectures query: the machine of the first
// entry marked native, as "x86", "x64", "a64", or empty.
std::wstring ArchFromMachineEntries(const std::vector<uint32_t>& entries);
// From GetNativeSystemInfo's processor architecture.
std::wstring ArchFromProcessorArchitecture(unsigned architecture);
// The system's native architecture word, detected.
std::wstring DetectArch();

}  // namespace freshen
