// The release object read from the server's answer and written to update.json, and the query.
#include <gtest/gtest.h>

#include "updater/documents/json.h"
#include "updater/documents/release_document.h"

namespace {

freshen::JsonValue Parse(const char* text) {
  const std::optional<freshen::JsonValue> value = freshen::ParseJson(text);
  EXPECT_TRUE(value) << text;
  return value.value_or(freshen::JsonValue{});
}

TEST(ReleaseDocument, ReadsWhatTheAnswerHolds) {
  struct Case {
    const char* text;
    bool release;
    size_t files;
    int update;
  };
  const Case cases[] = {
      {"{\"files\":[],\"update\":12.9}", true, 0, 12},
      {"{\"files\":{},\"update\":\"4\"}", true, 0, -1},  // not an array: no files; not a number: -1
      {"{\"files\":[{\"path\":\"a\"},{\"path\":\"a\",\"hash\":\"h\"},1,\"x\"],\"update\":-3}", true, 1, -3},
      {"{\"version\":\"1\"}", false, 0, 0},
      {"[]", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<freshen::SRelease> release = freshen::ReadRelease(Parse(c.text));
    ASSERT_EQ(release.has_value(), c.release);
    if (!release) continue;
    EXPECT_EQ(release->files.size(), c.files);
    EXPECT_EQ(release->update, c.update);
  }
  // The later element with the same path wins.
  const auto release = freshen::ReadRelease(Parse("{\"files\":[{\"path\":\"a\"},{\"path\":\"a\",\"hash\":\"h\"}]}"));
  ASSERT_TRUE(release);
  EXPECT_EQ(release->files.at(L"a").hash, L"h");
}

TEST(ReleaseDocument, WritesUpdateJsonInItsOwnForm) {
  const auto release = freshen::ReadRelease(Parse(
      "{\"version\":\"1.2.3\",\"update\":12.9,\"extra\":1,\"signature\":\"c2ln\",\"files\":[{\"url\":\"https://h/b\","
      "\"path\":\"b\\\\c.dll\",\"hash\":\"02\",\"more\":1},{\"path\":\"a.dll\",\"hash\":\"01\"}]}"));
  ASSERT_TRUE(release);
  EXPECT_EQ(freshen::WriteRelease(*release),
            L"{\"agent_arch\":\"\",\"ci\":\"\",\"files\":[{\"hash\":\"01\",\"path\":\"a.dll\",\"url\":\"\"},"
            L"{\"hash\":\"02\",\"path\":\"b\\\\c.dll\",\"url\":\"https://h/b\"}],\"framework\":\"\",\"signature\":\"c2ln\","
            L"\"update\":12,\"version\":\"1.2.3\"}");
}

TEST(ReleaseQuery, InsertsEveryValueAsItIs) {
  freshen::QueryInput input;
  input.software = L"cloister";
  input.action = L"update";
  input.channel = L"stable";
  input.update = L"4";  // without a version it is not sent
  input.osMajor = 10;
  input.osMinor = 0;
  input.osBuild = 19045;
  input.arch = L"";
  input.locale = L"zh-Hant-TW";
  EXPECT_EQ(freshen::QueryPath(input),
            L"/update.php?software=cloister&action=update&channel=stable&system=windows-10.0.19045-&language=zh_Hant-TW");
  input.action = L"modify";
  input.software = L"cloister-addons";
  input.version = L"1.2.3";
  input.locale = L"de";
  EXPECT_EQ(freshen::QueryPath(input),
            L"/update.php?software=cloister-addons&action=modify&system=windows-10.0.19045-&language=de");
  input.action = L"install";
  input.channel = L"";
  input.arch = L"x64";
  EXPECT_EQ(freshen::QueryPath(input),
            L"/update.php?software=cloister-addons&action=install&version=1.2.3&update=4&system=windows-10.0.19045-x64"
            L"&language=de");
  EXPECT_EQ(freshen::QueryLocale(L"en-US"), L"en_US");
  EXPECT_EQ(freshen::QueryLocale(L"sr-Latn-RS"), L"sr_Latn-RS");
  EXPECT_EQ(freshen::QueryLocale(L"haw-US"), L"haw-US");
}

}  // namespace
