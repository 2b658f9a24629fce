#pragma once
// Which names and paths of an addon may be used: ids, file paths, install paths and installer
// names come from documents that no signature covers (only the file list is signed) or from
// the command line, and each of them is joined to a folder of the platform or of the updater.

#include <string>

#include "updater/documents/addon_documents.h"

namespace freshen {

// An id names a folder of its own (downloads, staging) and a record file, and the staging
// folder is part of the command line of a ".cmd" installer: one plain name, no characters the
// command shell would read as more than a name, not a name Windows would shorten to another.
bool IsSafeAddonId(const std::wstring& id);
// An installPath is "\" or "\" followed by a confined relative folder; empty means none.
bool IsSafeInstallPath(const std::wstring& installPath);
// True when every path of the addon stays inside the folder it is joined to.
bool IsConfinedAddon(const SAddon& addon);
// True when the installer is one of the addon's files (letter case ignored, as the file
// system does): only a checked file is ever started.
bool IsListedInstaller(const SAddon& addon);
// True for an installer run through the command shell (".cmd" or ".bat", any case).
bool IsShellScript(const std::wstring& installer);

}  // namespace freshen
