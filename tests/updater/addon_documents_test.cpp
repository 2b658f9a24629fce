#include <gtest/gtest.h>

#include <string>

#include "updater/documents/addon_documents.h"
#include "updater/documents/json.h"

using freshen::AddonMap;
using freshen::AddonRecord;
using freshen::JsonValue;
using freshen::ParseJson;
using freshen::ReadAddon;
using freshen::ReadAddonList;
using freshen::SAddon;
using freshen::SelectKey;
using freshen::StringifyJson;
using freshen::WriteAddonList;

namespace {

JsonValue Parse(const std::string& text) {
  std::optional<JsonValue> value = ParseJson(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : JsonValue{};
}

std::string Text(const JsonValue& value) {
  const std::wstring text = StringifyJson(value);
  return std::string(text.begin(), text.end());
}

TEST(SelectKey, FrameworkThenArchitectureThenBase) {
  struct Case {
    const char* object;
    const wchar_t* coreArch;
    const wchar_t* agentArch;
    const wchar_t* framework;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {R"({"files-qt6.8.3_x64":[],"files-x64":[],"files":[]})", L"x64", L"x64", L"qt6.8.3_x64", L"files-qt6.8.3_x64"},
      {R"({"files-a64":[],"files":[]})", L"x64", L"", L"qt6.8.3_x64", L"files"},
      {R"({"files-x64":[],"files":[]})", L"x64", L"", L"qt6.8.3_x64", L"files-x64"},
      {R"({"files-x64":[],"files":[]})", L"", L"", L"", L"files"},
      {R"({"files-":[],"files":[]})", L"", L"", L"", L"files"},  // empty words never select
      // The agent's architecture only when "matchArch" is exactly the string "agent".
      {R"({"matchArch":"agent","files-x86":[],"files-x64":[]})", L"x64", L"x86", L"", L"files-x86"},
      {R"({"matchArch":"Agent","files-x86":[],"files-x64":[]})", L"x64", L"x86", L"", L"files-x64"},
      {R"({"matchArch":"core","files-x86":[],"files-x64":[]})", L"x64", L"x86", L"", L"files-x64"},
      {R"({"matchArch":"agent","files-x64":[]})", L"x64", L"", L"", L"files"},
      // Any kind of member counts as present.
      {R"({"files-x64":null})", L"x64", L"", L"", L"files-x64"},
      {R"({})", L"x64", L"x64", L"qt", L"files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    EXPECT_EQ(SelectKey(Parse(c.object), L"files", c.coreArch, c.agentArch, c.framework), c.expected);
  }
}

TEST(ReadAddon, ReadsTheSelectedVariantAndKeepsBaseMembers) {
  const JsonValue object = Parse(
      R"({"id":"Tools","name":"The tools","default":true,"matchArch":"core",)"
      R"("files":[{"path":"t.dll","hash":"aa","url":"u1"}],"files-sig":"base",)"
      R"("files-x64":[{"path":"t64.dll","hash":"bb","url":"u2"},"skipped",{"path":"t64.dll","hash":"cc"}],"files-x64-sig":"x64sig",)"
      R"("installPath":"\\tools","installPath-x64":"\\tools64","installer":"setup.exe","uninstallKey-x64":"HKEY_LOCAL_MACHINE\\k"})");
  const SAddon x64 = ReadAddon(object, L"x64", L"", L"");
  EXPECT_EQ(x64.id, L"Tools");
  ASSERT_EQ(x64.files.size(), 1u);
  const freshen::SFile& file = x64.files.at(L"t64.dll");
  EXPECT_EQ(file.hash, L"cc");  // the later element with the same path replaces the earlier one
  EXPECT_EQ(file.url, L"");     // a missing url reads as empty
  EXPECT_EQ(x64.signature, L"x64sig");
  EXPECT_TRUE(x64.isDefault);
  EXPECT_EQ(x64.installPath, L"\\tools64");
  EXPECT_EQ(x64.installer, L"setup.exe");
  EXPECT_EQ(x64.uninstallKey, L"HKEY_LOCAL_MACHINE\\k");
  // Members whose key holds no "-": the variants are left out.
  std::wstring keys;
  for (const auto& [key, value] : x64.members) keys += key + L" ";
  EXPECT_EQ(keys, L"default files id installPath installer matchArch name ");

  const SAddon base = ReadAddon(object, L"a64", L"", L"");
  EXPECT_EQ(base.files.size(), 1u);
  EXPECT_EQ(base.files.count(L"t.dll"), 1u);
  EXPECT_EQ(base.signature, L"base");
  EXPECT_EQ(base.installPath, L"\\tools");
  EXPECT_EQ(base.uninstallKey, L"");
}

TEST(ReadAddon, MembersOfTheWrongKindReadAsDefaults) {
  const SAddon addon = ReadAddon(Parse(R"({"id":5,"default":"yes","files":{"a":1},"installPath":["x"]})"), L"", L"", L"");
  EXPECT_EQ(addon.id, L"");
  EXPECT_FALSE(addon.isDefault);
  EXPECT_TRUE(addon.files.empty());
  EXPECT_EQ(addon.installPath, L"");
}

TEST(ReadAddonList, BuildsTheMapByLowerCasedId) {
  struct Case {
    const char* document;
    bool hasMap;
    const wchar_t* keys;  // the map's keys, each followed by a space
  };
  const Case cases[] = {
      {R"({})", false, L""},
      {R"({"list":null})", true, L""},  // a list that is no array
      {R"({"list":[]})", true, L""},
      {R"({"list":[{"id":"B"},{"id":"a"},3,"x",{"id":"\u00c4x"}]})", true, L"a b \u00c4x "},  // only A to Z are lowered
      {R"([1])", false, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    const std::optional<AddonMap> map = ReadAddonList(Parse(c.document), L"", L"", L"");
    ASSERT_EQ(map.has_value(), c.hasMap);
    if (!map) continue;
    std::wstring keys;
    for (const auto& [key, addon] : *map) keys += key + L" ";
    EXPECT_EQ(keys, c.keys);
  }
  // Ids that differ only in letter case share one entry; the later one stays.
  const std::optional<AddonMap> map =
      ReadAddonList(Parse(R"({"list":[{"id":"Tools","name":"first"},{"id":"TOOLS","name":"second"}]})"), L"", L"", L"");
  ASSERT_TRUE(map);
  ASSERT_EQ(map->size(), 1u);
  EXPECT_EQ(map->at(L"tools").id, L"TOOLS");
}

TEST(AddonRecord, HoldsBaseKeysOnlyAndReadsBackTheSameAddon) {
  const JsonValue object = Parse(
      R"({"id":"Tools","name":"The tools","matchArch":"core","files":[{"path":"old.dll","hash":"00","url":"u0"}],)"
      R"("files-x64":[{"path":"b\\t.dll","hash":"bb","url":"u2"},{"path":"a.dll","hash":"aa","url":"u1"}],"files-x64-sig":"SIG",)"
      R"("installPath-x64":"\\tools","installer":"","extra":{"n":1},"uninstallKey-a64":"k"})");
  const SAddon addon = ReadAddon(object, L"x64", L"", L"");
  const JsonValue record = AddonRecord(addon);
  // An empty installer is not written from the field, but the server's own member is kept.
  EXPECT_EQ(Text(record),
            R"({"default":false,"extra":{"n":1},"files":[{"hash":"aa","path":"a.dll","url":"u1"},)"
            R"({"hash":"bb","path":"b\\t.dll","url":"u2"}],"files-sig":"SIG","id":"Tools",)"
            R"("installPath":"\\tools","installer":"","matchArch":"core","name":"The tools"})");
  const SAddon again = ReadAddon(record, L"", L"", L"");
  EXPECT_EQ(again.id, addon.id);
  EXPECT_EQ(again.signature, addon.signature);
  EXPECT_EQ(again.installPath, addon.installPath);
  EXPECT_EQ(again.installer, addon.installer);
  EXPECT_EQ(again.uninstallKey, addon.uninstallKey);
  EXPECT_EQ(again.isDefault, addon.isDefault);
  ASSERT_EQ(again.files.size(), addon.files.size());
  for (const auto& [path, file] : addon.files) {
    EXPECT_EQ(again.files.at(path).hash, file.hash);
    EXPECT_EQ(again.files.at(path).url, file.url);
  }
}

TEST(AddonRecord, AnAddonWithoutFilesKeepsTheServersFilesMember) {
  // No files for this platform: "files" and its signature are not written, so the server's
  // own "files" member is copied as it was.
  const SAddon addon = ReadAddon(Parse(R"({"id":"x","default":true,"files":"none","files-a64":[]})"), L"a64", L"", L"");
  EXPECT_EQ(Text(AddonRecord(addon)), R"({"default":true,"files":"none","id":"x"})");
}

TEST(AddonRecord, TheMarkOfAnEntryTheInstallerMadeComesFromTheInstallOnly) {
  const wchar_t kEntry[] = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool";
  // A document that claims the mark: it is no member to carry over, so a record written from
  // this addon without the install's own word holds no mark.
  SAddon addon = ReadAddon(Parse(R"({"id":"t","installer":"s.exe","uninstallKey":"k","createdUninstallKey":"k"})"), L"", L"", L"");
  addon.createdUninstallKey.clear();
  EXPECT_EQ(Text(AddonRecord(addon)), R"({"default":false,"id":"t","installer":"s.exe","uninstallKey":"k"})");
  // The install's mark is written and read back; a record without it (as written before the
  // mark existed) still reads, with no mark.
  addon.uninstallKey = kEntry;
  addon.createdUninstallKey = kEntry;
  EXPECT_EQ(ReadAddon(AddonRecord(addon), L"", L"", L"").createdUninstallKey, kEntry);
  const SAddon older = ReadAddon(Parse(R"({"id":"t","installer":"s.exe","uninstallKey":"k"})"), L"", L"", L"");
  EXPECT_EQ(older.uninstallKey, L"k");
  EXPECT_EQ(older.createdUninstallKey, L"");
}

TEST(WriteAddonList, WritesEveryRecordInKeyOrder) {
  const std::optional<AddonMap> map = ReadAddonList(
      Parse(R"({"list":[{"id":"Zed","default":true},{"id":"alpha","installer":"s.exe","uninstallKey":"HKEY_LOCAL_MACHINE\\x"}]})"),
      L"", L"", L"");
  ASSERT_TRUE(map);
  EXPECT_EQ(WriteAddonList(*map),
            R"({"list":[{"default":false,"id":"alpha","installer":"s.exe","uninstallKey":"HKEY_LOCAL_MACHINE\\x"},)"
            R"({"default":true,"id":"Zed"}]})");
  EXPECT_EQ(WriteAddonList(AddonMap{}), R"({"list":[]})");
}

}  // namespace
