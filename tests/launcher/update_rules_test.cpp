// The rules of the launcher's release document: the strict JSON reader, the envelope, the
// document's members, versions, times, and what is offered and when the launcher looks.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "launcher/update/check_schedule.h"
#include "launcher/update/flat_json.h"
#include "launcher/update/release_document.h"

using namespace launcher;  // the launcher's code under test

namespace {

// One input for the flat JSON reader, whether it must be accepted, and the reason printed with a
// failure.
struct JsonCase {
  const char* name;
  std::string text;
  bool accepted;
  const char* why;
};

TEST(FlatJson, AcceptsFlatObjectsAndRefusesWhatReadersCouldTakeDifferently) {
  // The trailing NUL case builds its string with a length of 10, since a plain literal would end
  // at the NUL. Every refused case stands for a text that readers could take differently, or one
  // that is not JSON at all.
  const JsonCase cases[] = {
      {"empty object", "{}", true, "the smallest document"},
      {"members of each kind", R"({"a":"x","b":12,"c":true,"d":false,"e":null,"f":-1.5e3})", true, "every flat kind"},
      {"space around", " \t\r\n{ \"a\" : \"x\" } \n", true, "JSON whitespace is allowed"},
      {"escapes", R"({"a":"\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00"})", true, "every escape, a surrogate pair"},
      {"raw UTF-8", "{\"a\":\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"}", true, "two, three and four bytes"},
      {"duplicate name", R"({"a":"x","a":"y"})", false, "one reader takes the first, another the last"},
      {"duplicate through escape", R"({"a":"x","\u0061":"y"})", false, "the same name, written differently"},
      {"trailing object", R"({"a":"x"}{})", false, "bytes after the object"},
      {"trailing garbage", "{\"a\":\"x\"}x", false, "bytes after the object"},
      {"trailing nul", std::string("{\"a\":\"x\"}\0", 10), false, "a NUL after the object"},
      {"nested object", R"({"a":{"b":1}})", false, "the document is flat"},
      {"nested array", R"({"a":[1]})", false, "the document is flat"},
      {"top-level array", "[1]", false, "only an object"},
      {"byte order mark", "\xef\xbb\xbf{}", false, "no mark before the object"},
      {"overlong UTF-8", "{\"a\":\"\xc0\xaf\"}", false, "an overlong slash"},
      {"encoded surrogate", "{\"a\":\"\xed\xa0\x80\"}", false, "UTF-8 of a surrogate"},
      {"past U+10FFFF", "{\"a\":\"\xf4\x90\x80\x80\"}", false, "no such character"},
      {"cut UTF-8", "{\"a\":\"\xe2\x82\"}", false, "a sequence cut short"},
      {"Latin-1 byte", "{\"a\":\"\xe9\"}", false, "not UTF-8"},
      {"lone high surrogate", R"({"a":"\ud83d"})", false, "half a character"},
      {"lone low surrogate", R"({"a":"\ude00"})", false, "half a character"},
      {"high then letter", R"({"a":"\ud83dx"})", false, "half a character"},
      {"control in string", "{\"a\":\"x\ty\"}", false, "a raw tab"},
      {"bad escape", R"({"a":"\x41"})", false, "no such escape"},
      {"single quotes", "{'a':'x'}", false, "not JSON"},
      {"trailing comma", R"({"a":"x",})", false, "not JSON"},
      {"leading zero", R"({"a":01})", false, "not a JSON number"},
      {"bare minus", R"({"a":-})", false, "not a JSON number"},
      {"unclosed", R"({"a":"x")", false, "cut short"},
      {"empty input", "", false, "nothing at all"},
      {"capital TRUE", R"({"a":TRUE})", false, "words are lower case"},
  };
  for (const JsonCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.why);
    FlatJson json;
    // An empty result means the text was accepted; otherwise it names the problem.
    const std::string problem = ReadFlatJson(c.text, &json);
    EXPECT_EQ(problem.empty(), c.accepted) << problem;
    // A refused text must leave no members behind, so a caller never sees part of a document.
    if (!c.accepted) {
      EXPECT_TRUE(json.members.empty());
    }
  }
}

// 9007199254740993 is 2 to the 53rd plus 1, which a double rounds to 2 to the 53rd, so equality
// shows the integer was read without a double. 99999999999999999999 is above 2 to the 63rd minus
// 1, and "1.0" is written with a fraction, so neither counts as an integer. The escapes come back
// as UTF-8: the two-byte form of U+00E9 and four bytes for the surrogate pair.
TEST(FlatJson, GivesValuesAsWritten) {
  FlatJson json;
  ASSERT_EQ(ReadFlatJson(R"({"s":"a\u00e9\ud83d\ude00","n":9007199254740993,"big":99999999999999999999,"f":1.0})",
                         &json),
            "");
  ASSERT_EQ(json.members.size(), 4u);
  EXPECT_EQ(json.Find("s")->text, "a\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_TRUE(json.Find("n")->isInteger);
  EXPECT_EQ(json.Find("n")->integer, 9007199254740993ll) << "kept exactly, not through a double";
  EXPECT_FALSE(json.Find("big")->isInteger) << "too long for 63 bits";
  EXPECT_FALSE(json.Find("f")->isInteger) << "a fraction is no whole number";
  EXPECT_EQ(json.Find("missing"), nullptr);
}

// Every document the JSON test suite calls invalid is refused; its valid flat objects are read.
TEST(FlatJson, JsonTestSuite) {
  // The suite's file names carry its verdict: "n_" files must be refused, "i_string_" files are
  // refused here too, and only the named "y_" files are checked for being read.
  const std::filesystem::path suite = std::filesystem::path(TEST_SOURCE_DIR) / "fuzz/corpus/json/JSONTestSuite";
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(suite)) {
    const std::string name = entry.path().filename().string();
    // Only files ending in ".json" are read and counted.
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    SCOPED_TRACE(name);
    FlatJson json;
    const std::string problem = ReadFlatJson(bytes.str(), &json);
    if (name.rfind("n_", 0) == 0) {
      EXPECT_FALSE(problem.empty());
    }
    if (name.rfind("i_string_", 0) == 0) {
      EXPECT_FALSE(problem.empty()) << "bad UTF-8 or a lone surrogate";
    }
    if (name == "y_object_basic.json" || name == "y_object_extreme_numbers.json") {
      EXPECT_EQ(problem, "");
    }
    if (name == "y_object_duplicated_key_and_value.json") {
      EXPECT_FALSE(problem.empty()) << "a name twice, even alike";
    }
    ++seen;
  }
  // A count of zero means no suite file was read at all, so this check fails rather than passing
  // with nothing tested.
  EXPECT_GT(seen, 0) << "the suite's files are where the tests expect them";
}

TEST(ReleaseEnvelope, SplitsTheSignatureLineFromTheDocument) {
  // 86 letters and two padding signs make 88 characters, which decode to 88 / 4 * 3 - 2 = 66 - 2 =
  // 64 bytes.
  const std::string signature64 = std::string(86, 'A') + "==";  // 64 zero bytes
  struct Case {
    const char* name;
    std::string envelope;
    bool split;
  } cases[] = {
      {"envelope", "VelmoraDodududi-Signature: " + signature64 + "\n{}", true},
      {"empty document", "VelmoraDodududi-Signature: " + signature64 + "\n", true},
      {"no line", "{}", false},
      {"no line end", "VelmoraDodududi-Signature: " + signature64, false},
      {"carriage return", "VelmoraDodududi-Signature: " + signature64 + "\r\n{}", false},
      {"short signature", "VelmoraDodududi-Signature: AAAA\n{}", false},
      {"long signature", "VelmoraDodududi-Signature: " + std::string(88, 'A') + "\n{}", false},
      {"not Base64", "VelmoraDodududi-Signature: " + std::string(85, 'A') + "*==\n{}", false},
      {"other prefix", "Signature: " + signature64 + "\n{}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseSignature signature{};
    std::string_view document;
    EXPECT_EQ(SplitReleaseEnvelope(c.envelope, &signature, &document), c.split);
    if (c.split) {
      // On a split, the document is everything after the first line feed, with nothing trimmed.
      EXPECT_EQ(document, c.envelope.substr(c.envelope.find('\n') + 1));
    }
  }
}

TEST(ReleaseEnvelope, DecodesStrictBase64) {
  struct Case {
    const char* text;
    bool ok;
    const char* bytes;
  } cases[] = {
      {"TWFu", true, "Man"}, {"TWE=", true, "Ma"}, {"TQ==", true, "M"}, {"", false, ""},
      {"TWF", false, ""},    {"T=Fu", false, ""},  {"TW=u", false, ""}, {"TWFu\n", false, ""},
      {"TW-u", false, ""},   {"====", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string bytes;
    EXPECT_EQ(DecodeBase64(c.text, &bytes), c.ok);
    if (c.ok) {
      EXPECT_EQ(bytes, c.bytes);
    }
  }
}

// Gives a valid document, or one with the first occurrence of `replace` changed to `with`, so each
// refused case below differs from a good one in a single member.
std::string Document(const std::string& replace = "", const std::string& with = "") {
  std::string text = R"({"product":"VelmoraDodududi","channel":"stable","version":"1.2.0","released":"2026-12-01",)"
                     R"("expires":"2027-01-01T00:00:00Z","setupUrl":"https://example.test/VelmoraDodududi-Setup.exe",)"
                     R"("setupSize":1000,"setupSha256":")" +
                     std::string(64, 'a') + R"(","notes":"- Faster."})";
  if (!replace.empty()) text.replace(text.find(replace), replace.size(), with);
  return text;
}

TEST(ReleaseDocument, ReadsEveryMemberWithItsForm) {
  LauncherRelease release;
  ASSERT_EQ(ReadLauncherRelease(Document(), &release), "");
  EXPECT_EQ(release.version, "1.2.0");
  EXPECT_EQ(release.setupSize, 1000);
  EXPECT_EQ(release.notes, "- Faster.");

  const struct {
    const char* name;
    std::string document;
  } refused[] = {
      {"version missing", Document(R"("version":"1.2.0",)", "")},
      {"version a number", Document(R"("1.2.0")", "120")},
      {"version two parts", Document("1.2.0", "1.2")},
      {"version leading zero", Document("1.2.0", "1.02.0")},
      {"version with a sign", Document("1.2.0", "+1.2.0")},
      {"version with text", Document("1.2.0", "1.2.0-beta")},
      {"size a text", Document("1000", R"("1000")")},
      {"size zero", Document("1000", "0")},
      {"size negative", Document("1000", "-5")},
      {"size fraction", Document("1000", "1000.5")},
      {"hash upper case", Document(std::string(64, 'a'), std::string(64, 'A'))},
      {"hash short", Document(std::string(64, 'a'), std::string(63, 'a'))},
      {"http address", Document("https://example.test", "http://example.test")},
      {"address with a space", Document("VelmoraDodududi-Setup.exe", "Velmora Setup.exe")},
      {"address without a host", Document("https://example.test/", "https:///")},
      {"address with a backslash", Document("example.test/", "example.test\\\\")},
      {"release date not a date", Document("2026-12-01", "2026-02-30")},
      {"expiry without zone", Document("2027-01-01T00:00:00Z", "2027-01-01T00:00:00")},
      {"expiry with an hour 24", Document("2027-01-01T00:00:00Z", "2027-01-01T24:00:00Z")},
      {"notes not a text", Document(R"("- Faster.")", "null")},
      {"not an object", "[]"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(ReadLauncherRelease(c.document, &release), "");
  }
}

// Versions are compared part by part as numbers: 1.10.0 is newer than 1.9.0 though "1" sorts
// before "9" as text, and 2.0.0 beats 1.99.99 because the first part decides.
TEST(ReleaseDocument, ComparesVersionsNumerically) {
  const struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"1.2.0", "1.1.0", 1}, {"1.1.0", "1.1.0", 0},  {"1.0.9", "1.1.0", -1}, {"1.10.0", "1.9.0", 1},
      {"2.0.0", "1.99.99", 1}, {"1.1.10", "1.1.9", 1}, {"0.0.1", "0.0.0", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(CompareVersions(c.a, c.b), c.order);
  }
}

// Times need the "T", the "Z", two-digit fields and seconds below 60; a leap day is valid only in
// a leap year, so a century year not divisible by 400 has none, and a time before 1970 is refused.
TEST(ReleaseDocument, ReadsUtcTimes) {
  const struct {
    const char* text;
    bool ok;
    int64_t seconds;
  } cases[] = {
      {"1970-01-01T00:00:00Z", true, 0},          {"2000-03-01T00:00:00Z", true, 951868800},
      {"2024-02-29T12:34:56Z", true, 1709210096}, {"2023-02-29T00:00:00Z", false, 0},
      {"2100-02-29T00:00:00Z", false, 0},         {"2027-13-01T00:00:00Z", false, 0},
      {"2027-01-01 00:00:00Z", false, 0},         {"2027-01-01T00:00:60Z", false, 0},
      {"2027-1-01T00:00:00Z", false, 0},          {"1969-12-31T23:59:59Z", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts at -1 so that a parse that writes nothing cannot pass for the 0 the first case
    // expects.
    int64_t seconds = -1;
    EXPECT_EQ(ParseUtcTime(c.text, &seconds), c.ok);
    if (c.ok) {
      EXPECT_EQ(seconds, c.seconds);
    }
  }
}

TEST(ReleaseDocument, OffersOnlyANewerUnexpiredVersionOfOurs) {
  int64_t expires = 0;
  ASSERT_TRUE(ParseUtcTime("2027-01-01T00:00:00Z", &expires));
  LauncherRelease good;
  ASSERT_EQ(ReadLauncherRelease(Document(), &good), "");
  // The judgement holds the running version, the current time in seconds and the version the setup
  // put back; one second before expiry the good document is offered.
  const ReleaseJudgement judgement{"1.1.0", expires - 1, ""};
  EXPECT_EQ(JudgeRelease(good, judgement), "");

  // Copies the good release and applies one change to it, so each refused case differs from the
  // offered one in one member.
  const auto with = [&](auto change) {
    LauncherRelease changed = good;
    change(changed);
    return changed;
  };
  const struct {
    const char* name;
    LauncherRelease release;
    ReleaseJudgement judgement;
  } refused[] = {
      {"another product", with([](LauncherRelease& r) { r.product = "Freshen"; }), judgement},
      {"product in other case", with([](LauncherRelease& r) { r.product = "velmoradodududi"; }), judgement},
      {"another channel", with([](LauncherRelease& r) { r.channel = "beta"; }), judgement},
      {"equal version", with([](LauncherRelease& r) { r.version = "1.1.0"; }), judgement},
      {"older version (no rollback)", with([](LauncherRelease& r) { r.version = "1.0.9"; }), judgement},
      {"expired a second ago", good, {"1.1.0", expires, ""}},
      {"expired long ago", good, {"1.1.0", expires + 86400 * 365, ""}},
      {"setup over the cap", with([](LauncherRelease& r) { r.setupSize = kSetupSizeCap + 1; }), judgement},
      {"the version the setup put back", good, {"1.1.0", expires - 1, "1.2.0"}},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(JudgeRelease(c.release, c.judgement), "");
  }
  EXPECT_EQ(JudgeRelease(with([](LauncherRelease& r) { r.setupSize = kSetupSizeCap; }), judgement), "")
      << "a setup of exactly the cap is allowed";
  // A version newer than the one put back is offered again.
  EXPECT_EQ(JudgeRelease(good, {"1.1.0", expires - 1, "1.2.1"}), "") << "only the version put back is refused";
}

// The first schedule field is compared with the moment's time: one millisecond before it no look
// is due, at it one is. A switch turned off, a character starting, a look already running or a
// version waiting for the player each stop a look however much time has passed.
TEST(UpdateCheckSchedule, LooksOnceADayAndNeverDuringAStart) {
  const uint64_t day = kUpdateCheckIntervalMs;
  const struct {
    const char* name;
    UpdateCheckSchedule schedule;
    UpdateCheckMoment moment;
    bool due;
  } cases[] = {
      {"first pass after the window is up", {0, false, false}, {5000, true, false}, true},
      {"switch off", {0, false, false}, {5000, false, false}, false},
      {"a character starting", {0, false, false}, {5000, true, true}, false},
      {"a look under way", {0, true, false}, {5000, true, false}, false},
      {"a version waits for the player", {0, false, true}, {5000, true, false}, false},
      {"less than a day after the last", {5000 + day, false, false}, {5000 + day - 1, true, false}, false},
      {"a day after the last", {5000 + day, false, false}, {5000 + day, true, false}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UpdateCheckDue(c.schedule, c.moment), c.due);
  }
}

}  // namespace
