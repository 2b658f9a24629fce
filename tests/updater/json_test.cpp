/*
 * Tests the JSON reader and writer only through what ParseJson returns and what StringifyJson
 * writes. Parser cases are judged first by whether any value comes back at all, then by what the
 * accepted values read as through the accessors. Writer cases compare exact wide strings, which
 * fixes the number form, the escapes and the key order of objects. Round trips feed the writer's
 * text back to the parser and expect the same text again. JsonObject is also driven directly, the
 * way callers build one member by member.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "updater/documents/json.h"

using freshen::JsonKind;
using freshen::JsonObject;
using freshen::JsonText;
using freshen::JsonValue;
using freshen::ParseJson;
using freshen::StringifyJson;

namespace {

// One parser case: the raw bytes, whether a value must come back, and the reason shown in the
// failure trace.
struct Document {
  std::string text;
  bool accepted;
  const char* why;  // a departure from the JSON standard is marked "departure"
};

// Gives depth opening brackets then as many closing ones, so Nested(2) is "[[]]": a balanced
// document whose only fault can be its depth.
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Documents in the manner of JSONTestSuite: y_ accepted, n_ refused.
TEST(ParseJson, AcceptsAndRefusesLikeTheDocumentsNeed) {
  const Document documents[] = {
      {"{}", true, "empty object"},
      {"[]", true, "empty array"},
      {" \t\r\n[1] \t\r\n", true, "whitespace around the value"},
      {"\"abc\"", true, "a string alone"},
      {"-0", true, "negative zero"},
      {"1.5e+3", true, "exponent with plus"},
      {"[1E-2]", true, "exponent with capital E"},
      {"{\"a\":[true,false,null]}", true, "literals in an array"},
      {"True", true, "departure: literals in any letter case"},
      {"[FALSE,nULL]", true, "departure: literals in any letter case"},
      {"\"a\tb\"", true, "departure: a raw tab inside a string"},
      {"{'a\":1}", true, "departure: the character opening a key is not checked"},
      {"{xa\":1}", true, "departure: the character opening a key is not checked"},
      {"\"\xc3\xa9\"", true, "departure: bytes are widened one to one, not decoded"},
      {"{\"a\":1,\"a\":2}", true, "a repeated key keeps the last value"},
      {"[\"\\u0000\"]", true, "an escaped NUL inside a string"},
      {"[\"\\uD83D\\uDE00\"]", true, "escaped surrogate pair"},
      {"", false, "empty text"},
      {" \t ", false, "only whitespace"},
      {"truex", false, "a literal followed by letters"},
      {"[1,]", false, "trailing comma in an array"},
      {"{\"a\":1,}", false, "trailing comma in an object"},
      {"[1 2]", false, "missing comma"},
      {"{\"a\" 1}", false, "missing colon"},
      {"{\"a\":1", false, "unclosed object"},
      {"[1", false, "unclosed array"},
      {"\"abc", false, "unclosed string"},
      {"+1", false, "leading plus"},
      {"-", false, "minus alone"},
      {"-a", false, "minus and no digit"},
      {"01", false, "a leading zero leaves the 1 over"},
      {"1.", false, "point without digits"},
      {"1e", false, "exponent without digits"},
      {"1e+", false, "exponent sign without digits"},
      {".5", false, "no integer part"},
      {"\"\\x\"", false, "unknown escape"},
      {"\"\\u12\"", false, "short \\u escape"},
      {"\"\\u12G4\"", false, "\\u escape with a non-hex digit"},
      {"\"a\nb\"", false, "raw line feed inside a string"},
      {"\"a\x01\"", false, "raw control character inside a string"},
      {"\xef\xbb\xbf{}", false, "a UTF-8 byte-order mark starts no value"},
      {"{} {}", false, "two values"},
      {"nul", false, "a cut literal"},
      {"[1]]", false, "extra closing bracket"},
      {"'a'", false, "single-quoted string"},
  };
  // SCOPED_TRACE names each document, so one failing case is reported by its reason and does not
  // hide the others.
  for (const Document& d : documents) {
    SCOPED_TRACE(std::string(d.why) + ": " + d.text);
    // Only acceptance is checked here; what the accepted values read as is checked in the next
    // test.
    EXPECT_EQ(ParseJson(d.text).has_value(), d.accepted);
  }
}

TEST(ParseJson, ReadsValuesAsTheDocumentsMeanThem) {
  auto literal = ParseJson("[True,FALSE,nULL]");
  ASSERT_TRUE(literal);
  const auto& items = *literal->Items();
  // Bool and Number return their argument when the kind differs, so passing the opposite default
  // proves the stored value was read.
  EXPECT_TRUE(items[0].Bool(false));
  EXPECT_FALSE(items[1].Bool(true));
  EXPECT_TRUE(items[2].Is(JsonKind::Null));

  EXPECT_EQ(ParseJson("{\"a\":1,\"a\":2}")->Member(L"a")->Number(0), 2);
  EXPECT_EQ(ParseJson("\"\\u00e9\"")->String(), std::wstring(1, wchar_t(0xE9)));
  EXPECT_EQ(ParseJson("\"\xc3\xa9\"")->String(), (std::wstring{wchar_t(0xC3), wchar_t(0xA9)}));
  EXPECT_EQ(ParseJson("\"a\\u0000b\"")->String(), std::wstring(L"a\0b", 3));
  // The two defaults differ, 0 and 1, so equality can only come from two parsed values of 2500,
  // not from both reads failing.
  EXPECT_EQ(ParseJson("2.5e3")->Number(0), ParseJson("2500")->Number(1));
  EXPECT_DOUBLE_EQ(ParseJson("1E-2")->Number(0), 0.01);
  EXPECT_EQ(ParseJson("-12.5")->Number(0), -12.5);
  // The key runs from the character after whatever opened it up to the next double quote.
  EXPECT_NE(ParseJson("{'key\":1}")->Member(L"key"), nullptr);
  // A NUL byte ends the document.
  EXPECT_TRUE(ParseJson(std::string("[1]\0garbage", 11)));
  // A member of another kind gives the caller's default.
  auto object = ParseJson("{\"n\":\"7\",\"s\":7}");
  // A string of digits is not converted to a number: Number gives the caller's -1.
  EXPECT_EQ(object->Member(L"n")->Number(-1), -1);
  EXPECT_EQ(object->Member(L"s")->String(L"none"), L"none");
  // A missing member is a null pointer, not a null value, so callers must check it before calling
  // its accessors.
  EXPECT_EQ(object->Member(L"missing"), nullptr);
}

TEST(ParseJson, RefusesDeepNestingWithoutCrashing) {
  // Exactly kJsonMaxDepth levels are accepted and one more is refused.
  EXPECT_TRUE(ParseJson(Nested(freshen::kJsonMaxDepth)));
  EXPECT_FALSE(ParseJson(Nested(freshen::kJsonMaxDepth + 1)));
  // Regression: hundreds of thousands of "[" used to exhaust the stack.
  EXPECT_FALSE(ParseJson(std::string(300000, '[')));
  // This text would be valid but for its depth, so the refusal here comes from the limit, not from
  // an unclosed bracket.
  EXPECT_FALSE(ParseJson(Nested(300000)));
  std::string objects;
  for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
  // Nesting through object members must be refused without exhausting the stack too.
  EXPECT_FALSE(ParseJson(objects));
}

TEST(ParseJson, HugeExponentsEndQuickly) {
  // Regression: the exponent loop ran once per unit of the exponent.
  EXPECT_TRUE(std::isinf(ParseJson("1e999999999999999999")->Number(0)));
  // An underflowing exponent reads as zero; the default 1 shows the value came from the parse.
  EXPECT_EQ(ParseJson("1e-999999999999999999")->Number(1), 0);
}

// The writer reads the parsed value, so these cases also fix what the parser stores: 2.5e3 is
// written as 2500 and TRUE as true.
TEST(StringifyJson, WritesTheStoredForms) {
  struct Case {
    std::string document;
    std::wstring written;
  };
  // Numbers keep at most 15 significant digits: 123456789012345 has 15 and stays whole,
  // 1234567890123456 has 16 and is rounded into exponent form; 1e400 overflows to infinity, which
  // has no JSON form and is written as null.
  const Case cases[] = {
      {"null", L"null"},
      {"TRUE", L"true"},
      {"false", L"false"},
      {"3", L"3"},
      {"0.5", L"0.5"},
      {"2.5e3", L"2500"},
      {"12.9", L"12.9"},
      {"-7", L"-7"},
      {"1e20", L"1e+20"},
      {"123456789012345", L"123456789012345"},
      {"1234567890123456", L"1.23456789012346e+15"},
      {"0.0001", L"0.0001"},
      {"0.00001", L"1e-05"},
      {"1e400", L"null"},
      {"\"\\u00e9\"", L"\"\\u00E9\""},
      {"\"\xc3\xa9\"", L"\"\\u00C3\\u00A9\""},
      {"\"a/b\"", L"\"a/b\""},
      {"\"q\\\"b\\\\\"", L"\"q\\\"b\\\\\""},
      {"\"\\b\\f\\n\\r\\t\"", L"\"\\b\\f\\n\\r\\t\""},
      {"\"\\u0001\\u001f\\u007f\"", L"\"\\u0001\\u001F\\u007F\""},
      {"\"\\u0000\"", L"\"\\u0000\""},
      {"[ 1 , [ ] , { } ]", L"[1,[],{}]"},
      {"{\"b\":1,\"a\":{\"y\":2,\"x\":3}}", L"{\"a\":{\"x\":3,\"y\":2},\"b\":1}"},
      {"{\"ab\":1,\"a\":2,\"B\":3}", L"{\"B\":3,\"a\":2,\"ab\":1}"},
      // A repeated key keeps the last value wherever the two stand.
      {"{\"b\":1,\"a\":2,\"b\":3}", L"{\"a\":2,\"b\":3}"},
      {"{\"a\":1,\"a\":2,\"a\":3}", L"{\"a\":3}"},
      // More members than an object first makes room for, out of order and in order.
      {"{\"e\":5,\"d\":4,\"c\":3,\"b\":2,\"a\":1}", L"{\"a\":1,\"b\":2,\"c\":3,\"d\":4,\"e\":5}"},
      {"{\"a\":1,\"b\":2,\"c\":3,\"d\":4,\"e\":5,\"f\":6}", L"{\"a\":1,\"b\":2,\"c\":3,\"d\":4,\"e\":5,\"f\":6}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    auto value = ParseJson(c.document);
    ASSERT_TRUE(value);
    EXPECT_EQ(StringifyJson(*value), c.written);
  }
}

// Objects that callers build member by member keep the key order and the map's rules.
TEST(JsonObject, KeepsMembersInKeyOrderLikeAMap) {
  // JsonObject is used through map-style members here: operator[], emplace, find, end and size.
  JsonObject object;
  object[L"c"] = JsonText(L"3");
  object[L"a"] = JsonText(L"1");
  object[L"b"] = JsonText(L"2");
  object[L"a"] = JsonText(L"one");  // the same key: its value is replaced
  EXPECT_FALSE(object.emplace(L"b", JsonText(L"two")).second);  // emplace keeps what is there
  EXPECT_TRUE(object.emplace(L"ab", JsonText(L"12")).second);
  EXPECT_EQ(object.find(L"missing"), object.end());
  // Four keys remain, c, a, b and ab: the second a replaced its value and the second b was
  // refused.
  EXPECT_EQ(object.size(), 4u);
  EXPECT_EQ(StringifyJson(JsonValue{object}), L"{\"a\":\"one\",\"ab\":\"12\",\"b\":\"2\",\"c\":\"3\"}");
  // As a map's list: of two members with the same key, the first stays.
  const JsonObject listed{{L"z", JsonText(L"first")}, {L"y", JsonValue{}}, {L"z", JsonText(L"second")}};
  // Unlike the parser, which keeps the last of two equal keys, the initializer list keeps the
  // first.
  EXPECT_EQ(StringifyJson(JsonValue{listed}), L"{\"y\":null,\"z\":\"first\"}");
}

TEST(StringifyJson, RoundTripsThroughTheParser) {
  const std::string documents[] = {
      "{\"agent_arch\":\"x64\",\"files\":[{\"hash\":\"00ff\",\"path\":\"32\\\\ClstDll.dll\",\"url\":\"https://localhost/a\"}],"
      "\"update\":-1,\"version\":\"1.2.3\"}",
      "[null,true,false,0,-0.25,1e+20,\"\\u00E9\\t\\\"\"]",
      "{\"\":{\"\":[]}}",
  };
  for (const std::string& document : documents) {
    SCOPED_TRACE(document);
    auto first = ParseJson(document);
    ASSERT_TRUE(first);
    const std::wstring written = StringifyJson(*first);
    const std::string bytes(written.begin(), written.end());  // the writer's text is all ASCII
    auto second = ParseJson(bytes);
    ASSERT_TRUE(second);
    // The second writing is compared with the first, not with the input, since the input may
    // differ in spacing, escapes or key order; the writer's form must survive its own parse
    // unchanged.
    EXPECT_EQ(StringifyJson(*second), written);
  }
}

}  // namespace
