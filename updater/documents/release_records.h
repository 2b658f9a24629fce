#pragma once
// The records built from the update documents.

#include <map>
#include <string>

namespace freshen {

// Where a file stands in one run; in memory only, never written. The scan marks what differs,
// the download turns a marked file into a checked one, and only checked files are installed.
enum class FileState {
  NothingToDo = 0,
  ToDownload = 1,
  Downloaded = 2,  // downloaded and its hash checked
};

// One file of a release or an addon.
struct SFile {
  std::wstring path;  // relative to the folder it is installed into, with backslashes
  std::wstring url;
  std::wstring hash;  // 64 lower-case hexadecimal characters
  FileState state = FileState::NothingToDo;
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
