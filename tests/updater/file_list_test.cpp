// The signed file list that releases and addons carry: read the same way in both documents,
// and written back in the one form the signatures and the stored documents rely on.
#include <gtest/gtest.h>

#include "updater/documents/addon_documents.h"
#include "updater/documents/file_list.h"
#include "updater/documents/json.h"
#include "updater/documents/release_document.h"

namespace {

// A parse failure records a test failure and returns a default JsonValue, so the remaining checks
// still run.
freshen::JsonValue Parse(const std::string& text) {
  const std::optional<freshen::JsonValue> value = freshen::ParseJson(text);
  EXPECT_TRUE(value) << text;
  return value.value_or(freshen::JsonValue{});
}

// path=hash=url of every file, in map order.
std::string Shape(const freshen::SFileMap& files) {
  std::string text;
  for (const auto& [path, file] : files) {
    // Each map key must equal the path stored in its entry.
    EXPECT_EQ(path, file.path);
    text += std::string(file.path.begin(), file.path.end()) + "=" + std::string(file.hash.begin(), file.hash.end()) +
            "=" + std::string(file.url.begin(), file.url.end()) + ";";
  }
  return text;
}

TEST(FileList, ReleasesAndAddonsReadOneListAlike) {
  struct Case {
    const char* why;
    const char* list;  // the value of "files"
    const char* files;
  };
  // Each list is wrapped once as a release's files with signature and once as an addon's files
  // with files-sig. Both must read into the same map: a later duplicate path replaces an earlier
  // one, non-object elements are skipped, and non-string members read as empty.
  const Case cases[] = {
      {"files in path order", R"([{"path":"b","hash":"2","url":"u"},{"path":"a","hash":"1"}])", "a=1=;b=2=u;"},
      {"elements that are no objects are skipped", R"([1,"x",null,[],{"path":"a"}])", "a==;"},
      {"the later element with a path wins", R"([{"path":"a","hash":"1"},{"path":"a","hash":"2"}])", "a=2=;"},
      {"members of another kind read as empty", R"([{"path":"a","hash":7,"url":true}])", "a==;"},
      {"an element without a path sits under the empty path", R"([{"hash":"1"}])", "=1=;"},
      {"no array, no files", R"({"path":"a"})", ""},
      {"an empty array", "[]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string list = c.list;
    const auto release = freshen::ReadRelease(Parse(R"({"files":)" + list + R"(,"signature":"c2ln"})"));
    ASSERT_TRUE(release);
    EXPECT_EQ(Shape(release->files), c.files);
    EXPECT_EQ(release->signature, L"c2ln");
    const freshen::SAddon addon =
        freshen::ReadAddon(Parse(R"({"id":"x","files":)" + list + R"(,"files-sig":"c2ln"})"), L"", L"", L"");
    EXPECT_EQ(Shape(addon.files), c.files);
    EXPECT_EQ(addon.signature, L"c2ln");
  }
}

TEST(FileList, WrittenInPathOrderWithThreeMembers) {
  // The document has no f-sig member, so the signature reads as empty; the unknown member more is
  // dropped.
  const freshen::SignedFileList list =
      freshen::ReadSignedFileList(Parse(R"({"f":[{"url":"u","path":"b\\c","hash":"2","more":1},{"path":"a"}]})"),
                                  L"f", L"f-sig");
  // Written back, the files are sorted by path, and each has exactly hash, path and url in that
  // order, with empty strings where a member was absent.
  EXPECT_EQ(freshen::StringifyJson(freshen::FileListValue(list.files)),
            LR"([{"hash":"","path":"a","url":""},{"hash":"2","path":"b\\c","url":"u"}])");
  EXPECT_EQ(list.signature, L"");
}

}  // namespace
