#pragma once
// What the addon work reads from the installed platform and the system: the machine of a
// program file, a file's version, and the registered uninstall entries of installer addons.

#include <cstdint>
#include <string>

#include "updater/documents/release_records.h"

namespace freshen {

// The words that select an addon's platform variants.
struct PlatformWords {
  std::wstring coreArch;
  std::wstring agentArch;
  std::wstring framework;
};

// The machine field of a program file's PE header; 0 when it cannot be read.
uint16_t FileMachine(const std::wstring& path);
// 0x014C "x86", 0x8664 "x64", 0xAA64 "a64", anything else "".
std::wstring MachineArch(uint16_t machine);
// "a.b.c" or "a.b.c.d" (the last part only when it is not 0) from the version resource; "".
std::wstring FileVersionText(const std::wstring& path);
// The framework word of an installed user interface: "qt" + version + "_" + agent architecture.
std::wstring FrameworkWord(const std::wstring& qtVersion, const std::wstring& agentArch);

// Options win; the platform's files decide the rest; the release fills what is still empty.
PlatformWords DetectPlatformWords(const std::wstring& installFolder, const std::wstring& agentArchOption,
                                  const std::wstring& frameworkOption, const SRelease* release);

// A string value below HKEY_LOCAL_MACHINE ("HKEY_LOCAL_MACHINE\sub\key", the root ignoring
// case); any other root or any failure gives "".
std::wstring QueryRegistryText(const std::wstring& keyPath, const std::wstring& valueName);
// True for a key directly below the system's uninstall list (the 64-bit one or its 32-bit
// twin): an addon's uninstallKey comes from a document no signature covers, and its command is
// run, so no other key of the machine may name what runs.
bool IsUninstallEntryKey(const std::wstring& keyPath);
// The entry's "UninstallString", or "" when there is none or the key is no uninstall entry.
std::wstring QueryUninstallString(const std::wstring& uninstallKey);
// True when both name the same registry key (letter case ignored, as the registry does); an
// empty path names none.
bool IsSameRegistryKey(const std::wstring& a, const std::wstring& b);

}  // namespace freshen
