// The command line read once into the run's options: which operation runs, and what each flag
// and valued option gives, with repeated, empty, miscased and unknown arguments.
#include <gtest/gtest.h>

#include "updater/command/options.h"

using freshen::Arguments;
using freshen::Operation;
using freshen::Options;
using freshen::ParseOptions;

namespace {

// Joins the wide arguments into narrow text for the failure trace, each followed by a blank; each
// wide character is cut to one char, so only ASCII prints as typed.
std::string Narrow(const Arguments& args) {
  std::string text;
  for (const std::wstring& arg : args) text += std::string(arg.begin(), arg.end()) + " ";
  return text;
}

// An operation is chosen only when the first argument is one of its words in exact case and enough
// arguments follow: modify needs none, the others one operand.
TEST(Options, OperationNeedsItsWordAndItsOperand) {
  struct Case {
    const char* why;
    Arguments args;
    Operation operation;
  };
  const Case cases[] = {
      {"each release operation with its software", {L"update", L"x"}, Operation::Update},
      {"", {L"upgrade", L"x"}, Operation::Upgrade},
      {"", {L"install", L"x"}, Operation::Install},
      {"modify needs no operand", {L"modify"}, Operation::Modify},
      {"an operand of modify is ignored, not refused", {L"modify", L"x"}, Operation::Modify},
      {"", {L"download", L"https://localhost/a"}, Operation::Download},
      {"", {L"print", L"https://localhost/a"}, Operation::Print},
      {"", {L"run_setup", L"C:\\s.exe"}, Operation::RunSetup},
      {"too few arguments", {L"update"}, Operation::None},
      {"", {L"download"}, Operation::None},
      {"", {L"run_setup"}, Operation::None},
      {"words are compared with case", {L"Update", L"x"}, Operation::None},
      {"", {L"MODIFY"}, Operation::None},
      {"no arguments: the system gives the program's path", {L"C:\\Freshen.exe"}, Operation::None},
      {"an unknown word", {L"remove", L"x"}, Operation::None},
      {"a flag in the operation's place", {L"/embedded", L"update"}, Operation::None},
      {"nothing at all", {}, Operation::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.why) + ": " + Narrow(c.args));
    const Options options = ParseOptions(c.args);
    EXPECT_EQ(options.operation, c.operation);
    // Whatever the operation, argumentCount, word and operand are filled from the raw arguments,
    // with empty strings where an argument is absent.
    EXPECT_EQ(options.argumentCount, c.args.size());
    EXPECT_EQ(options.word, c.args.empty() ? L"" : c.args[0]);
    EXPECT_EQ(options.operand, c.args.size() < 2 ? L"" : c.args[1]);
  }
}

// Each case names its Options field by a pointer to member, so one table covers every valued
// option.
TEST(Options, ValuedOptionsFirstWinsEmptyIsAbsentNameWithoutCase) {
  struct Case {
    const char* why;
    Arguments args;
    std::wstring Options::*field;
    std::wstring value;
  };
  // Option names match whatever their case and must end in a colon; the value is everything after
  // that colon, as typed, so "/temp:C:\x:y" gives "C:\x:y".
  const Case cases[] = {
      {"the name in capitals, the value as typed", {L"update", L"x", L"/CHANNEL:Stable"}, &Options::channel, L"Stable"},
      {"two of one option: the first counts", {L"update", L"x", L"/channel:preview", L"/channel:live"},
       &Options::channel, L"preview"},
      {"an empty first one hides the later one", {L"update", L"x", L"/step:", L"/step:scan"}, &Options::step, L""},
      {"/release: stands in for an absent /channel:", {L"update", L"x", L"/release:live"}, &Options::channel, L"live"},
      {"/channel: before /release:", {L"update", L"x", L"/release:live", L"/channel:stable"}, &Options::channel,
       L"stable"},
      {"an empty /channel: counts as absent", {L"update", L"x", L"/channel:", L"/release:live"}, &Options::channel,
       L"live"},
      {"the value keeps its colons", {L"/temp:C:\\x:y"}, &Options::temp, L"C:\\x:y"},
      {"the value keeps its trailing backslashes", {L"modify", L"/temp:C:\\t\\\\"}, &Options::temp, L"C:\\t\\\\"},
      {"without the colon it is no option", {L"update", L"/temp"}, &Options::temp, L""},
      {"a longer name is another option", {L"update", L"/temporary:x"}, &Options::temp, L""},
      {"agent_arch is not arch", {L"modify", L"/agent_arch:x86"}, &Options::arch, L""},
      {"", {L"modify", L"/agent_arch:x86"}, &Options::agentArch, L"x86"},
      {"the arch word before it is mapped", {L"update", L"x", L"/arch:x86_64"}, &Options::arch, L"x86_64"},
      {"/update: is an option, not the operation", {L"update", L"x", L"/update:4"}, &Options::update, L"4"},
      {"", {L"update", L"x", L"/version:1.2.3"}, &Options::version, L"1.2.3"},
      {"", {L"update", L"x", L"/path:C:\\P"}, &Options::path, L"C:\\P"},
      {"", {L"update", L"x", L"/scope:lang"}, &Options::scope, L"lang"},
      {"", {L"update", L"x", L"/open:updates"}, &Options::open, L"updates"},
      {"", {L"modify", L"/framework:qt6.8.3_x64"}, &Options::framework, L"qt6.8.3_x64"},
      {"the operand is read as an option too", {L"download", L"/name:x.bin"}, &Options::name, L"x.bin"},
      {"the value may hold blanks", {L"download", L"u", L"/Name:Mixed Case"}, &Options::name, L"Mixed Case"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.why) + ": " + Narrow(c.args));
    // The pointer to member reads the one field under test from the parsed Options.
    EXPECT_EQ(ParseOptions(c.args).*c.field, c.value);
  }
}

// Unlike valued options, a flag matches only the whole argument in lower case, and it may stand
// even in the operation's place.
TEST(Options, FlagsAreWholeArgumentsWithCase) {
  struct Case {
    const char* why;
    Arguments args;
    bool embedded, pause, restart;
  };
  const Case cases[] = {
      {"all three", {L"update", L"x", L"/embedded", L"/pause", L"/restart"}, true, true, true},
      {"a flag in capitals is no flag", {L"update", L"x", L"/PAUSE", L"/Restart"}, false, false, false},
      {"a flag with a colon is no flag", {L"update", L"x", L"/restart:", L"/embedded:yes"}, false, false, false},
      {"the operation's place counts too", {L"/embedded"}, true, false, false},
      {"repeated", {L"update", L"x", L"/pause", L"/pause"}, false, true, false},
      {"none", {L"update", L"x"}, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.why) + ": " + Narrow(c.args));
    const Options options = ParseOptions(c.args);
    EXPECT_EQ(options.embedded, c.embedded);
    EXPECT_EQ(options.pause, c.pause);
    EXPECT_EQ(options.restart, c.restart);
  }
}

TEST(Options, AddAndRemoveListsSplitAtCommas) {
  using List = std::vector<std::wstring>;
  struct Case {
    const char* why;
    Arguments args;
    List add, remove;
  };
  // "/add:,a,,b," gives {a, b}: empty pieces between commas are dropped, and the rest keep their
  // blanks and case.
  const Case cases[] = {
      {"leading, doubled and trailing commas", {L"modify", L"/add:,a,,b,"}, {L"a", L"b"}, {}},
      {"nothing trimmed, case kept", {L"modify", L"/remove: A , b"}, {}, {L" A ", L" b"}},
      {"only commas", {L"modify", L"/add:,,,"}, {}, {}},
      {"the first /add: counts", {L"install", L"x", L"/add:a", L"/add:b"}, {L"a"}, {}},
      {"both", {L"install", L"x", L"/ADD:a,b", L"/Remove:c"}, {L"a", L"b"}, {L"c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.why) + ": " + Narrow(c.args));
    const Options options = ParseOptions(c.args);
    EXPECT_EQ(options.addList, c.add);
    EXPECT_EQ(options.removeList, c.remove);
  }
}

TEST(Options, UnknownArgumentsChangeNothing) {
  // Words and options the utility does not know are neither refused nor kept anywhere.
  Options expected;
  // argumentCount counts all six arguments, the unknown ones included.
  expected.argumentCount = 6;
  expected.word = L"update";
  expected.operand = L"x";
  expected.operation = Operation::Update;
  expected.channel = L"stable";
  // Comparing the whole Options with == shows that /bogus:1, extra and /verbose set no field.
  EXPECT_EQ(ParseOptions({L"update", L"x", L"/channel:stable", L"/bogus:1", L"extra", L"/verbose"}), expected);
}

}  // namespace
