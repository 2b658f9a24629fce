#pragma once
// Staging of an installer addon: its files copied into the secure folder and checked there
// from handles that let nobody write, delete or rename them, held until the installer runs.

#include <optional>
#include <string>
#include <vector>

#include "updater/documents/release_records.h"
#include "updater/staging/secure_folder.h"

namespace freshen {

// The staging folder secureFolder\id, below a secure folder made safe; "" when it cannot be had.
std::wstring MakeStagingFolder(const std::wstring& secureFolder, const std::wstring& id);

// Copies every file from fromFolder into secureFolder\id and checks each copy against its
// hash; the checked files are handed back, still held, so they stay as checked. Nothing on
// failure (the failing copy is deleted).
std::optional<std::vector<CheckedFile>> StageCheckedFiles(const std::wstring& fromFolder, const std::wstring& secureFolder,
                                                          const std::wstring& id, const SFileMap& files);

}  // namespace freshen
