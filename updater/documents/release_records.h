#pragma once
// The records built from the update documents.

#include <map>
#include <string>

namespace freshen {

// One file of a release or an addon.
struct SFile {
  std::wstring path;  // relative to the folder it is installed into, with backslashes
  std::wstring url;
  std::wstring hash;  // 64 lower-case hexadecimal characters
  int state = 0;      // in memory only: 0 nothing to do, 1 to be downloaded, 2 downloaded and checked
};

// A file list, ordered by path in code-unit order.
using SFileMap = std::map<std::wstring, SFile>;

// One release of the platform.
struct SRelease {
  SFileMap files;
  std::wstring signature;  // Base64 of the signature over the file list
  std::wstring version;
  int update = -1;
  std::wstring ci;
  std::wstring agent_arch;
  std::wstring framework;
};

}  // namespace freshen
