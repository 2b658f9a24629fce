#pragma once
// One run of the utility: settings fixed at start-up, the dispatch, and the single-file
// operations.

#include <optional>
#include <string>

#include "updater/command_line.h"

namespace freshen {

// Exit codes of the operations in this file.
inline constexpr int kResultUsage = -1;
inline constexpr int kResultFetchFailed = -4;
inline constexpr int kResultBadSignature = -6;
inline constexpr int kResultStartFailed = -8;
inline constexpr int kResultCopyFailed = -10;

struct RunSettings {
  Arguments args;
  std::wstring programFolder;
  std::wstring tempFolder;
  std::wstring installFolder;
  std::wstring arch;
  std::wstring secureFolder;
};

RunSettings ReadRunSettings(Arguments args);

// The file name "download" stores a URL under when /name: is absent: the text between the
// last "/" and the query text; nothing when the URL has no "/" there.
std::optional<std::wstring> DownloadName(const std::wstring& url);
// The command line cmd.exe gets to run a checked setup copy and then remove it and its folder.
std::wstring SetupCommand(const std::wstring& copy, const std::wstring& parameters, const std::wstring& folder);

int RunDownload(const RunSettings& run);
int RunPrint(const RunSettings& run);
int RunSetup(const RunSettings& run);

// The whole run for a process command line; the result is the exit code.
int RunUtility(const std::wstring& commandLine);

}  // namespace freshen
