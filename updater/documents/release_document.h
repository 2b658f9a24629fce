#pragma once
// The release object of the server's answer and of update.json.

#include <optional>
#include <string>

#include "updater/documents/json.h"
#include "updater/documents/release_records.h"

namespace freshen {

// A release from a release object; nothing when it is no object or has no "files" member.
std::optional<SRelease> ReadRelease(const JsonValue& object);
// The compact text of update.json.
std::wstring WriteRelease(const SRelease& release);

}  // namespace freshen
