#pragma once
// The folders one run works in.

#include <string>

namespace freshen {

// The /temp: value with one trailing backslash removed, or, when it is empty, the system's
// temporary path (which ends with a backslash) followed by "cloister-updater".
std::wstring TempFolderFrom(const std::wstring& option, const std::wstring& systemTemp);
// The system's temporary path with a trailing backslash, in its long form where it has one.
std::wstring SystemTempPath();
// Where downloaded files are staged and checked again before they are installed or run:
// the Windows folder's Temp\cloister-updater.
std::wstring SecureFolder();
// Where downloads and stored documents go when the default folder could be steered by other
// users: beside the secure folder, made and checked like it.
std::wstring SecuredTempFolder(const std::wstring& secureFolder);

// True when both texts name the same folder: compared ignoring case and trailing backslashes.
bool SameFolder(const std::wstring& a, const std::wstring& b);

// What decides where a run's downloads and stored documents go.
struct TempFolderFacts {
  std::wstring option;        // the /temp: value
  std::wstring systemTemp;    // the system's temporary path, ending with a backslash
  std::wstring secureFolder;  // the staging folder
  bool localSystem = false;   // the process runs as LocalSystem
  // Users other than SYSTEM, the Administrators and the process's own may write into the
  // system's temporary folder (or it could not be judged).
  bool systemTempShared = false;
  // A release or addon run with raised rights (elevated): its user's temporary folder is
  // written by the same user's programs that run without them.
  bool elevated = false;
};
struct TempFolderChoice {
  std::wstring path;
  bool secured = false;  // to be made and checked like the secure folder before it is used
};

// A folder given with /temp: is used as given. The default under the system's temporary path
// is kept only where nobody else can put a link or junction in the way of what the run
// writes: as SYSTEM the temporary path is the Windows folder's Temp, where ordinary users may
// create entries (and the default is then the secure folder itself); an elevated run's own
// temporary folder is open to every program its user runs without raised rights, which could
// swap a download or a stored document between the run's steps. Otherwise, and whenever the
// folder would be the secure folder, the secured folder beside the secure folder is taken.
TempFolderChoice ChooseTempFolder(const TempFolderFacts& facts);

}  // namespace freshen
