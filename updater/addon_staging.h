#pragma once
// Staging of an installer addon: its files copied into the secure folder and checked there
// from handles that let nobody write, delete or rename them, held until the installer runs.

#include <optional>
#include <string>
#include <vector>

#include "updater/owner.h"
#include "updater/records.h"

namespace freshen {

// The staging folder secureFolder\id, made as safe as the secure folder; "" when it cannot be.
std::wstring MakeStagingFolder(const std::wstring& secureFolder, const std::wstring& id);

// Copies every file from fromFolder to stagingFolder and checks each copy against its hash;
// the checked handles are handed back (they keep the copies as checked), nothing on failure.
std::optional<std::vector<UniqueHandle>> StageCheckedFiles(const std::wstring& fromFolder, const std::wstring& stagingFolder,
                                                           const SFileMap& files);

}  // namespace freshen
