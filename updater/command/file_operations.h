#pragma once
// The single-file operations: "download", "print" and "run_setup".

#include <optional>
#include <string>

#include "updater/command/utility_run.h"
#include "updater/exit_code.h"

namespace freshen {

// The file name "download" stores a URL under when /name: is absent: the text between the
// last "/" and the query text; nothing when the URL has no "/" there.
std::optional<std::wstring> DownloadName(const std::wstring& url);
// The name the setup copy gets in the secure folder, from the program's full path: what follows
// its last "\" or "/". Nothing when that is empty or more than a plain name: a ":" (a stream),
// a control character, or a character the command shell would read as more than a name
// (%, !, ^, &, |, <, >, ").
std::optional<std::wstring> SetupCopyName(const std::wstring& fullPath);
// The command line cmd.exe gets to run a checked setup copy and then remove it and its folder.
std::wstring SetupCommand(const std::wstring& copy, const std::wstring& parameters, const std::wstring& folder);

// A program the command shell started, as the process list shows it.
struct ShellChild {
  unsigned long parentId = 0;
  std::wstring exeName;    // the program's file name
  std::wstring imagePath;  // its full path, empty when it cannot be read
};
// Whether the shell's child is the setup copy at `copy` (its full path): by the image path when
// known, else by the file name; case is ignored.
bool IsTheSetupCopy(const ShellChild& child, unsigned long shellId, const std::wstring& copy);

ExitCode RunDownload(const RunSettings& run);
ExitCode RunPrint(const RunSettings& run);
ExitCode RunSetup(const RunSettings& run);

}  // namespace freshen
