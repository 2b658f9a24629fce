/*
 * Makes, recognises and removes the uninstall copy the setup program hands work to.
 * MakeHandOverCopy reads the held source and stores it with its SHA-256 digest under a folder
 * named from kHandOverFolderStem. The path checks work on text alone: the file name, a folder of
 * the stem, a dash and 16 hex digits, and for a locked copy that folder lying in
 * ProtectedTempFolder.
 */
#include "setup/hand_over.h"

#include <cwctype>

#include "setup/command_line.h"
#include "setup/file_digest.h"
#include "setup/install_layout.h"
#include "shared/paths.h"

using namespace shared;

namespace setup {

namespace {

// Empty text counts as no hex digits, so a bare "stem-" never matches.
bool IsHexDigits(const std::wstring& text) {
  for (wchar_t c : text) {
    if (!std::iswxdigit(c)) return false;
  }
  return !text.empty();
}

}  // namespace

bool RunsAsSystem() {
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Put())) return false;
  // The union leaves room for TOKEN_USER and the largest SID it points at, aligned for TOKEN_USER.
  union {
    TOKEN_USER user;
    BYTE bytes[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
  } buffer = {};
  DWORD size = 0;
  if (!GetTokenInformation(token.Get(), TokenUser, &buffer, sizeof buffer, &size)) return false;
  return IsWellKnownSid(buffer.user.User.Sid, WinLocalSystemSid) != FALSE;
}

bool MakeHandOverCopy(const std::wstring& source, const std::wstring& parent, bool locked, HandOverCopy* copy) {
  std::string bytes;
  if (!ReadHeldSource(source, &bytes)) return false;
  return MakeHeldFile(parent, kHandOverFolderStem, kUninstallCopyName, locked, bytes, Sha256Hex(bytes), copy);
}

void RemoveHandOverCopyAtRestart(const std::wstring& folder, const std::wstring& path) {
  RemoveHeldFileAtRestart(folder, path);
}

void RemoveHandOverCopyNow(HandOverCopy& copy) { RemoveHeldFileNow(copy); }

bool IsHandOverCopyPath(const std::wstring& exePath) {
  const std::wstring path = NormalizePath(exePath);
  const size_t slash = path.find_last_of(L'\\');
  // A path with no backslash, or a different file name, is not a hand-over copy.
  if (slash == std::wstring::npos || _wcsicmp(path.substr(slash + 1).c_str(), kUninstallCopyName) != 0) return false;
  const std::wstring folder = path.substr(0, slash);
  const size_t folderSlash = folder.find_last_of(L'\\');
  const std::wstring name = folderSlash == std::wstring::npos ? folder : folder.substr(folderSlash + 1);
  const std::wstring stem = std::wstring(kHandOverFolderStem) + L"-";
  // The folder name must be the stem, a dash and exactly 16 hex digits, such as
  // "<stem>-00ff00ff00ff00ff". The stem is compared without regard to case.
  return name.size() == stem.size() + 16 && _wcsnicmp(name.c_str(), stem.c_str(), stem.size()) == 0 &&
         IsHexDigits(name.substr(stem.size()));
}

bool IsLockedHandOverCopyPath(const std::wstring& exePath) {
  // ParentFolder twice goes from the file to its numbered folder, then to the folder holding that.
  return IsHandOverCopyPath(exePath) && SameFolder(ParentFolder(ParentFolder(exePath)), ProtectedTempFolder());
}

}  // namespace setup
