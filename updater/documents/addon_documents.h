#pragma once
// The addon documents: the server's addon list (and addons.json), the per-addon record kept
// beside the platform, and the choice of an addon's platform variant.

#include <map>
#include <optional>
#include <string>

#include "updater/documents/json.h"
#include "updater/documents/release_records.h"

namespace freshen {

// One addon, read for one platform.
struct SAddon {
  SFileMap files;          // the selected platform variant's files
  std::wstring signature;  // Base64 of the signature over those files
  std::wstring id;
  JsonObject members;      // every member whose key holds no "-", kept for the record
  bool isDefault = false;  // "default": installed by "install" runs
  std::wstring installPath;   // relative to the install folder, with a leading backslash
  std::wstring installer;     // file name of the addon's installer among its files
  std::wstring uninstallKey;  // HKEY_LOCAL_MACHINE\... key of the installer's uninstall entry
  // Records only: the uninstallKey once the addon's own installer made that entry (it was not
  // there before the installer ran). Set by the install, never taken over from a document.
  std::wstring createdUninstallKey;
};

// Addons by their id with A to Z lower-cased, in key order.
using AddonMap = std::map<std::wstring, SAddon>;

// A to Z lower-cased, nothing else.
std::wstring LowerAscii(std::wstring text);

// The member name to read for a platform-dependent member: base-framework, else
// base-architecture (the agent's when "matchArch" is "agent", else the core's), else base.
std::wstring SelectKey(const JsonValue& object, const std::wstring& base, const std::wstring& coreArch,
                       const std::wstring& agentArch, const std::wstring& framework);
SAddon ReadAddon(const JsonValue& object, const std::wstring& coreArch, const std::wstring& agentArch,
                 const std::wstring& framework);
// Nothing when the document has no "list"; a "list" that is no array gives an empty map.
std::optional<AddonMap> ReadAddonList(const JsonValue& document, const std::wstring& coreArch,
                                      const std::wstring& agentArch, const std::wstring& framework);
// The record of an addon: base keys only, so ReadAddon with empty words reads it back.
JsonValue AddonRecord(const SAddon& addon);
// The bytes of a JSON value as stored in a file (its text is all ASCII).
std::string JsonFileText(const JsonValue& value);
// The text of addons.json.
std::string WriteAddonList(const AddonMap& map);

}  // namespace freshen
