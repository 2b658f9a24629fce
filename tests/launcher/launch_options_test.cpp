// Which command lines select the launcher's box-preparation run, and which character "--play" asks for.

#include <gtest/gtest.h>

#include "launcher/launch_options.h"
#include "shared/text.h"

using namespace launcher;  // the launcher's code under test
using namespace shared;

namespace {

// By the cases, only an argument after the program's own path that equals "--prepare-box" exactly
// counts; quotes are removed first, but letter case, a longer word or a path that holds the text
// do not match.
TEST(IsPrepareBoxRun, OnlyTheOptionAsAnArgumentOfItsOwn) {
  struct Case {
    std::wstring commandLine;
    bool prepare;
  } cases[] = {
      {L"\"C:\\Program Files\\Velmora Dodududi\\VelmoraDodududi.exe\" --prepare-box", true},
      {L"VelmoraDodududi.exe --prepare-box", true},
      {L"VelmoraDodududi.exe first --prepare-box last", true},  // between other words
      {L"VelmoraDodududi.exe \"--prepare-box\"", true},
      {L"VelmoraDodududi.exe", false},
      {L"\"C:\\Velmora Dodududi\\VelmoraDodududi.exe\"", false},
      {L"", false},
      {L"VelmoraDodududi.exe --PREPARE-BOX", false},  // other letter case
      {L"VelmoraDodududi.exe --prepare-boxes", false},
      {L"VelmoraDodududi.exe x--prepare-box", false},
      // Regression: a file handed to the launcher whose name holds the option started the
      // preparation, which deletes Steam's sign-ins.
      {L"VelmoraDodududi.exe \"C:\\Users\\me\\Desktop\\notes --prepare-box.txt\"", false},
      {L"VelmoraDodududi.exe C:\\x\\--prepare-box\\file.txt", false},
      // The program's own name is not an argument.
      {L"\"C:\\tools\\--prepare-box\\VelmoraDodududi.exe\"", false},
      {L"--prepare-box", false},
  };
  // A command line of just the option is false because its first token is taken as the program
  // itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.commandLine));
    EXPECT_EQ(IsPrepareBoxRun(c.commandLine), c.prepare);
  }
}

// None means no argument is exactly "--play"; Refused comes from a missing or malformed number or
// from "--play" given more than once, even with the same number; Character carries the number.
TEST(ParsePlayRequest, OneCharacterNumberOnceOrNothing) {
  using Kind = PlayRequest::Kind;
  // Accepted numbers are one to three digits with no sign and no leading zero, which gives 0 to
  // 999; whether the character exists is judged later, by PlayCharacterProblem.
  struct Case {
    std::wstring commandLine;
    Kind kind;
    int character;
    const char* why;
  } cases[] = {
      {L"VelmoraDodududi.exe --play 2", Kind::Character, 2, "the shortcut's own form"},
      {L"\"C:\\Program Files\\Velmora Dodududi\\VelmoraDodududi.exe\" --play 6", Kind::Character, 6,
       "the highest character"},
      {L"VelmoraDodududi.exe \"--play\" \"1\"", Kind::Character, 1, "quoted arguments"},
      {L"VelmoraDodududi.exe other --play 3 words", Kind::Character, 3, "other words are ignored as before"},
      {L"VelmoraDodududi.exe", Kind::None, 0, "no option"},
      {L"", Kind::None, 0, "no command line at all"},
      {L"VelmoraDodududi.exe --PLAY 2", Kind::None, 0, "other letter case is no option, as for --prepare-box"},
      {L"VelmoraDodududi.exe x--play 2", Kind::None, 0, "text that merely contains the option"},
      {L"\"C:\\--play\\VelmoraDodududi.exe\" 2", Kind::None, 0, "the program's own path is no argument"},
      {L"VelmoraDodududi.exe --play", Kind::Refused, 0, "no number"},
      {L"VelmoraDodududi.exe --play two", Kind::Refused, 0, "text"},
      {L"VelmoraDodududi.exe --play 0", Kind::Character, 0, "a number, which the launcher finds is no character"},
      {L"VelmoraDodududi.exe --play 7", Kind::Character, 7, "above the most characters: the launcher says so"},
      {L"VelmoraDodududi.exe --play 999", Kind::Character, 999, "the longest number read"},
      {L"VelmoraDodududi.exe --play 1000", Kind::Refused, 0, "longer numbers are no character number"},
      {L"VelmoraDodududi.exe --play 99999999999999999999", Kind::Refused, 0, "nor does a huge one overflow"},
      {L"VelmoraDodududi.exe --play -1", Kind::Refused, 0, "a sign"},
      {L"VelmoraDodududi.exe --play 02", Kind::Refused, 0, "a leading zero"},
      {L"VelmoraDodududi.exe --play 2x", Kind::Refused, 0, "a number with text behind"},
      {L"VelmoraDodududi.exe \" --play 2\"", Kind::None, 0, "one argument holding spaces is no option"},
      {L"VelmoraDodududi.exe --play \" 2\"", Kind::Refused, 0, "a number with a space in front"},
      {L"VelmoraDodududi.exe --play 2 --play 3", Kind::Refused, 0, "several characters at once"},
      {L"VelmoraDodududi.exe --play 2 --play 2", Kind::Refused, 0, "the same one twice is still several"},
      {L"VelmoraDodududi.exe --play --play 2", Kind::Refused, 0, "the second option is taken as the number"},
  };
  // Worked: "--play --play 2" reads the second "--play" as the first one's number; that fails as a
  // number, so the request is Refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const PlayRequest request = ParsePlayRequest(c.commandLine);
    EXPECT_EQ(request.kind, c.kind);
    EXPECT_EQ(request.character, c.character);
    // The problem text is empty exactly when the request is not Refused, so None and Character
    // carry no message.
    EXPECT_EQ(request.problem.empty(), c.kind != Kind::Refused);
  }
}

// The text is empty for characters 1 to count and names both numbers otherwise; 0 falls outside
// like any number above count.
TEST(PlayCharacterProblem, OnlyCharactersUpToTheCount) {
  EXPECT_EQ(PlayCharacterProblem(1, 2), L"");
  EXPECT_EQ(PlayCharacterProblem(2, 2), L"");
  EXPECT_EQ(PlayCharacterProblem(3, 2), L"there is no character 3 of 2");
  EXPECT_EQ(PlayCharacterProblem(6, 6), L"");
  EXPECT_EQ(PlayCharacterProblem(0, 6), L"there is no character 0 of 6");
}

// Empty for no request or a character within the count; otherwise one of three texts: a number
// outside 1 to the count, a missing or malformed number, or several "--play" options.
TEST(UnusablePlayStatus, SaysWhatWasWrongOrNothing) {
  struct Case {
    std::wstring commandLine;
    int characterCount;
    std::wstring status;
    const char* why;
  } cases[] = {
      {L"x --play 2", 3, L"", "a character the player has"},
      {L"x --play 3", 3, L"", "the last one"},
      {L"x", 3, L"", "no request at all"},
      {L"x --play 7", 3, L"There is no character 7: you play 3 characters.", "above the most characters"},
      {L"x --play 4", 3, L"There is no character 4: you play 3 characters.", "a character not added yet"},
      {L"x --play 0", 2, L"There is no character 0: you play 2 characters.", "below the first"},
      {L"x --play abc", 3, L"--play needs a character number, like --play 2.", "text"},
      {L"x --play", 3, L"--play needs a character number, like --play 2.", "nothing behind the option"},
      {L"x --play 02", 3, L"--play needs a character number, like --play 2.", "a leading zero"},
      {L"x --play 2 --play 3", 3, L"--play starts one character at a time, like --play 2.", "two of them"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The request is parsed first, so each Refused case depends on the problem ParsePlayRequest
    // found.
    EXPECT_EQ(UnusablePlayStatus(ParsePlayRequest(c.commandLine), c.characterCount), c.status);
  }
}

}  // namespace
