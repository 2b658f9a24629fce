/*
 * Reads an addon list document into SAddon records for one platform and writes records and
 * addons.json back. ReadAddonList turns each object of "list" into one record through ReadAddon,
 * which picks each platform-dependent member with SelectKey and keeps the hyphen-free members so
 * they can be written again. AddonRecord writes only base keys, and WriteAddonList gathers the
 * records into the "list" array and turns it into the stored bytes through JsonFileText.
 */
#include "updater/documents/addon_documents.h"

#include "updater/documents/file_list.h"

namespace freshen {
namespace {

// ReadAddon reads this member by its base name only, never through SelectKey.
const wchar_t kCreatedUninstallKey[] = L"createdUninstallKey";

std::wstring StringMember(const JsonValue& object, const std::wstring& key) {
  const JsonValue* value = object.Member(key);
  return value ? value->String() : std::wstring();
}

}  // namespace

std::wstring LowerAscii(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return text;
}

std::wstring SelectKey(const JsonValue& object, const std::wstring& base, const std::wstring& coreArch,
                       const std::wstring& agentArch, const std::wstring& framework) {
  if (!framework.empty()) {
    const std::wstring name = base + L"-" + framework;
    if (object.Member(name)) return name;
  }
  // Only the string "agent" selects agentArch; a missing "matchArch" or one of any other value or
  // kind selects coreArch.
  const JsonValue* match = object.Member(L"matchArch");
  const bool agent = match && match->Is(JsonKind::String) && match->String() == L"agent";
  const std::wstring& arch = agent ? agentArch : coreArch;
  if (!arch.empty()) {
    const std::wstring name = base + L"-" + arch;
    if (object.Member(name)) return name;
  }
  // For example, with framework "f" absent and arch "x64", base "files" gives "files-x64" when
  // that member exists, else "files".
  return base;
}

SAddon ReadAddon(const JsonValue& object, const std::wstring& coreArch, const std::wstring& agentArch,
                 const std::wstring& framework) {
  SAddon addon;
  addon.id = StringMember(object, L"id");
  const std::wstring filesKey = SelectKey(object, L"files", coreArch, agentArch, framework);
  // The signature key follows the chosen files key ("files-x64" pairs with "files-x64-sig"), so a
  // variant's list is checked against that variant's signature.
  SignedFileList list = ReadSignedFileList(object, filesKey, filesKey + L"-sig");
  addon.files = std::move(list.files);
  addon.signature = std::move(list.signature);
  // A "default" that is no bool reads as false.
  if (const JsonValue* value = object.Member(L"default")) addon.isDefault = value->Bool(false);
  addon.installPath = StringMember(object, SelectKey(object, L"installPath", coreArch, agentArch, framework));
  addon.installer = StringMember(object, SelectKey(object, L"installer", coreArch, agentArch, framework));
  addon.uninstallKey = StringMember(object, SelectKey(object, L"uninstallKey", coreArch, agentArch, framework));
  addon.createdUninstallKey = StringMember(object, kCreatedUninstallKey);
  // Keys holding "-" are the variant and signature members, which this skips.
  if (const auto* members = std::get_if<JsonObject>(&object.data)) {
    for (const auto& [key, value] : *members) {
      // The mark of an entry the installer made is the install's own word: a document's member
      // of that name is not carried into a record.
      if (key.find(L'-') == std::wstring::npos && key != kCreatedUninstallKey) addon.members.emplace(key, value);
    }
  }
  return addon;
}

std::optional<AddonMap> ReadAddonList(const JsonValue& document, const std::wstring& coreArch,
                                      const std::wstring& agentArch, const std::wstring& framework) {
  const JsonValue* list = document.Member(L"list");
  if (!list) return std::nullopt;
  AddonMap map;
  // A "list" that is no array gives an empty map rather than nothing.
  if (!list->Items()) return map;
  for (const JsonValue& item : *list->Items()) {
    if (!item.Is(JsonKind::Object)) continue;
    SAddon addon = ReadAddon(item, coreArch, agentArch, framework);
    // Ids that differ only in A to Z case share one key, and insert_or_assign keeps the later
    // item.
    std::wstring key = LowerAscii(addon.id);
    map.insert_or_assign(std::move(key), std::move(addon));
  }
  return map;
}

JsonValue AddonRecord(const SAddon& addon) {
  JsonObject record;
  record[L"id"] = JsonText(addon.id);
  // "files-sig" is written only beside a non-empty "files", so ReadAddon never finds a signature
  // without its list.
  if (!addon.files.empty()) {
    record[L"files"] = FileListValue(addon.files);
    record[L"files-sig"] = JsonText(addon.signature);
  }
  JsonValue isDefault;
  isDefault.data = addon.isDefault;
  // "default" is always written, even when false.
  record[L"default"] = isDefault;
  if (!addon.installPath.empty()) record[L"installPath"] = JsonText(addon.installPath);
  if (!addon.installer.empty()) record[L"installer"] = JsonText(addon.installer);
  if (!addon.uninstallKey.empty()) record[L"uninstallKey"] = JsonText(addon.uninstallKey);
  if (!addon.createdUninstallKey.empty()) record[kCreatedUninstallKey] = JsonText(addon.createdUninstallKey);
  // The fields set above come first, so a kept document member of the same key does not replace
  // them.
  for (const auto& [key, value] : addon.members) record.emplace(key, value);  // keeps what is there
  JsonValue value;
  value.data = std::move(record);
  return value;
}

std::string JsonFileText(const JsonValue& value) {
  const std::wstring text = StringifyJson(value);
  return std::string(text.begin(), text.end());  // the writer escapes everything above 126
}

std::string WriteAddonList(const AddonMap& map) {
  JsonArray list;
  // Records come out in key order, which is lower-cased id order, while each record keeps its id's
  // own case.
  for (const auto& [key, addon] : map) list.push_back(AddonRecord(addon));
  JsonValue listValue;
  listValue.data = std::move(list);
  JsonObject document;
  document[L"list"] = std::move(listValue);
  JsonValue value;
  value.data = std::move(document);
  return JsonFileText(value);
}

}  // namespace freshen
