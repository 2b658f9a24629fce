// The release object read from the server's answer and written to update.json.
#include <gtest/gtest.h>

#include "updater/documents/json.h"
#include "updater/documents/release_document.h"

namespace {

// Fails the test on unparsable text yet still returns a default JsonValue, so the reading cases go
// on and see a value that is not an object.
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
  // update is cut toward zero, 12.9 to 12, and a non-number reads as -1; in the third case two
  // elements share the path a and the non-objects 1 and "x" add nothing, leaving one file.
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
  // files is a map keyed by path, so at() finds the entry that kept the later element's hash.
  EXPECT_EQ(release->files.at(L"a").hash, L"h");
}

TEST(ReleaseDocument, WritesUpdateJsonInItsOwnForm) {
  const auto release = freshen::ReadRelease(Parse(
      "{\"version\":\"1.2.3\",\"update\":12.9,\"extra\":1,\"signature\":\"c2ln\",\"files\":[{\"url\":\"https://h/b\","
      "\"path\":\"b\\\\c.dll\",\"hash\":\"02\",\"more\":1},{\"path\":\"a.dll\",\"hash\":\"01\"}]}"));
  ASSERT_TRUE(release);
  // The written form sorts keys and files by path, writes absent fields as empty strings, drops
  // unknown members such as extra and more, and writes update as the integer 12.
  EXPECT_EQ(freshen::WriteRelease(*release),
            L"{\"agent_arch\":\"\",\"ci\":\"\",\"files\":[{\"hash\":\"01\",\"path\":\"a.dll\",\"url\":\"\"},"
            L"{\"hash\":\"02\",\"path\":\"b\\\\c.dll\",\"url\":\"https://h/b\"}],\"framework\":\"\",\"signature\":\"c2ln\","
            L"\"update\":12,\"version\":\"1.2.3\"}");
}

}  // namespace
