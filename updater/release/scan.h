#pragma once
// The scan: which installed files differ from a signed release, and the release step that
// scans, prepares or applies.

#include <optional>
#include <string>

#include "updater/documents/release_records.h"
#include "updater/release/scope_filter.h"

namespace freshen {

// Relative path to file (path and hash only) of every regular file below the folder; links and
// junctions are neither hashed nor followed.
SFileMap HashInstalledFiles(const std::wstring& folder);
// Marks the differing files of the release (ToDownload, the others NothingToDo); the result is their number.
int ScanRelease(SRelease& release, const std::wstring& installFolder, const ScopeFilter& filter);
// One release step ("", "scan", "prepare", "apply" or another word); FilesNotSecured without
// release or files.
int RunReleaseStep(std::optional<SRelease>& release, const std::wstring& step, const std::wstring& tempFolder,
                   const std::wstring& installFolder, const std::wstring& scope);

}  // namespace freshen
