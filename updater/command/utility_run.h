#pragma once
// One run of the utility: the settings fixed at start-up and the dispatch to an operation.

#include <string>

#include "updater/command/options.h"

namespace freshen {

struct RunSettings {
  Options options;
  std::wstring programFolder;
  std::wstring tempFolder;
  // The temp folder is the secured one: made and checked like the secure folder before use.
  bool tempFolderSecured = false;
  std::wstring installFolder;
  std::wstring arch;
  std::wstring secureFolder;
};

RunSettings ReadRunSettings(Options options);

// Makes a secured temp folder fit for use (a folder given or kept as it is needs nothing):
// false when no such folder could be had, and nothing may be written there. When its fixed
// name is taken by something that cannot be moved aside, the run's temp folder becomes a
// fresh one of its own (ClaimSecureFolder).
bool PrepareTempFolder(RunSettings& run);

// Under the LocalSystem account only the release and addon operations may run: the others
// fetch, write or start what a caller names.
bool RefusedAsSystem(const Options& options, bool localSystem);

// The whole run for a process command line; the result is the exit code.
int RunUtility(const std::wstring& commandLine);

}  // namespace freshen
