// The problem report's rules without Windows: its file and entry names, the part of a log it
// keeps, the Steam log lines it carries, and the names, Steam IDs and secrets it hides.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/report_rules.h"

using namespace launcher;  // the launcher's code under test

namespace {

// Names run year, month, day, then hour and minute, all zero-padded, so sorting the file names
// sorts the reports by time. Copies 0 and 1 both give the plain name, and only from copy 2 on is "
// (n)" added before ".zip".
TEST(ReportFileName, CarriesTheDateAndTimeSoReportsSortAndNeverReplaceEachOther) {
  struct Case {
    int year, month, day, hour, minute, copy;
    std::wstring name;
    const char* why;
  };
  const Case cases[] = {
      {2026, 12, 14, 1, 31, 1, L"Velmora Dodududi problem report 2026-12-14 0131.zip", "the usual name"},
      {2027, 1, 2, 0, 0, 1, L"Velmora Dodududi problem report 2027-01-02 0000.zip", "single digits get a zero"},
      {2026, 12, 14, 23, 59, 2, L"Velmora Dodududi problem report 2026-12-14 2359 (2).zip", "second of a minute"},
      {2026, 12, 14, 23, 59, 0, L"Velmora Dodududi problem report 2026-12-14 2359.zip", "copy 0 is the first"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReportFileName(c.year, c.month, c.day, c.hour, c.minute, c.copy), c.name) << c.why;
  }
}

// TailStart gives the offset to start reading at. It is 0 while the size is at most the limit, and
// otherwise size minus limit. For example, 101 and 100 give 1, and 5000000 bytes under the
// 2097152-byte launcher limit give 2902848.
TEST(FileTail, KeepsTheEndAndDropsTheLineTheCutWentThrough) {
  struct Case {
    uint64_t size, limit, start;
    const char* why;
  };
  const Case starts[] = {
      {0, 100, 0, "an empty file"},
      {99, 100, 0, "smaller than the limit: all of it"},
      {100, 100, 0, "exactly the limit: all of it"},
      {101, 100, 1, "one byte over: the first byte goes"},
      {5000000, kReportLauncherLogBytes, 5000000 - 2097152, "the launcher's log keeps 2 MB"},
      {300000, kReportSteamLogBytes, 300000 - 262144, "a Steam log keeps 256 KB"},
  };
  for (const Case& c : starts) EXPECT_EQ(TailStart(c.size, c.limit), c.start) << c.why;

  // DropCutFirstLine trims that tail. When reading began at offset 0, nothing is dropped.
  // Otherwise everything through the first line break goes, because that line may start mid-line
  // or inside a UTF-8 sequence.
  struct Cut {
    std::string tail;
    bool fromBeginning;
    std::string kept;
    const char* why;
  };
  // A tail with no break at all is kept whole rather than emptied. A tail whose only line ends in
  // a break comes back empty.
  const Cut cuts[] = {
      {"first\r\nsecond\r\n", true, "first\r\nsecond\r\n", "the whole file keeps its first line"},
      {"rst\r\nsecond\r\n", false, "second\r\n", "a cut line goes with its line break"},
      {"\xa9t\nsecond\n", false, "second\n", "half a UTF-8 letter goes with its line"},
      {"no line break at all", false, "no line break at all", "one long line is better than nothing"},
      {"last\n", false, "", "the cut line was the only one"},
  };
  for (const Cut& c : cuts) EXPECT_EQ(DropCutFirstLine(c.tail, c.fromBeginning), c.kept) << c.why;
}

// Regression: one stray byte made the whole file read in the ANSI code page, so a name written
// in UTF-8 was no longer found and went into the report as mojibake.
TEST(DecodeReportText, ReadsUtf8WithEachBadSequenceReplaced) {
  // DecodeReportText decodes UTF-8 one sequence at a time, so each malformed sequence becomes
  // U+FFFD on its own and the rest still decodes. A UTF-8 byte order mark is dropped, and a UTF-16
  // mark switches the decoding to UTF-16.
  struct Case {
    std::string bytes;
    std::wstring text;
    const char* why;
  };
  // The expected text shows how many replacement characters each bad form yields. An overlong
  // two-byte form gives two. An encoded surrogate or a code point past U+10FFFF gives one, as does
  // a sequence cut short, whether at the end or before a plain letter.
  const Case cases[] = {
      {"", L"", "nothing"},
      {"Jos\xC3\xA9 \xFF ann", L"Jos\u00E9 \uFFFD ann", "a stray byte alone is replaced"},
      {"\xEF\xBB\xBFWiz\xC3\xA4rd", L"Wiz\u00E4rd", "the UTF-8 mark goes"},
      {std::string("\xFF\xFE" "a\0\xE9\0", 6), L"a\u00E9", "UTF-16 with its mark"},
      {"end \xC3", L"end \uFFFD", "a letter cut at the end"},
      {"\xE2\x82x", L"\uFFFDx", "a letter cut short before another"},
      {"\xC0\xAF", L"\uFFFD\uFFFD", "an overlong form"},
      {"\xED\xA0\x80", L"\uFFFD", "a surrogate written in UTF-8"},
      {"\xF4\x90\x80\x80", L"\uFFFD", "beyond the last code point"},
      {"\xF0\x9F\x98\x80!", L"\U0001F600!", "a letter beyond the basic plane"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeReportText(c.bytes), c.text) << c.why;
  // HiddenNames is filled by position here. The third member is the persona list, so the name
  // comes out as persona-1, its one-based place.
  const HiddenNames names = {{}, {}, {L"Jos\u00E9"}};
  // ScrubText works on already decoded text, so the persona is still matched with a replacement
  // character a few letters away.
  EXPECT_EQ(ScrubText(DecodeReportText("Jos\xC3\xA9 and \xFF"), names), L"persona-1 and \uFFFD")
      << "a name is still found beside a stray byte";
}

// Steam number 1 files its logs under "computer". Any other number gets a folder named with that
// number, so logs from different Steams never share an entry path.
TEST(SteamLogEntryName, NamesTheSteamTheLogCameFrom) {
  EXPECT_EQ(SteamLogEntryName(1, "console_log.txt"), "steam-logs/computer/console_log.txt");
  EXPECT_EQ(SteamLogEntryName(2, "service_log.txt"), "steam-logs/VelmoraAccount2/service_log.txt");
  EXPECT_EQ(SteamLogEntryName(9, "console_log.txt"), "steam-logs/VelmoraAccount9/console_log.txt");
}

TEST(HideAccountNames, ReplacesEveryNameConsistentlyAndNothingElse) {
  // DistinctAccountNames compares names without case, keeps the first spelling met and drops empty
  // names, so these six inputs give three.
  EXPECT_EQ(DistinctAccountNames({L"ann.smith", L"", L"Bob77", L"ANN.SMITH", L"bob77", L"cy"}),
            (std::vector<std::wstring>{L"ann.smith", L"Bob77", L"cy"}))
      << "each name once, whatever its case, in the order met; empty names dropped";

  // Each name's alias is account-N, where N is its one-based place in this list. So "bob77" is
  // account-2 however it is capitalised.
  const std::vector<std::wstring> accounts = {L"ann", L"bob77", L"ann.smith"};
  struct Case {
    std::wstring text;
    std::wstring hidden;
    const char* why;
  };
  // A name is hidden only where no letter or digit touches it on either side. Quotes, brackets,
  // commas and underscores count as edges. Where names overlap, the longest match wins, so
  // "ann.smith" becomes account-3 rather than account-1 followed by ".smith".
  const Case cases[] = {
      {L"", L"", "nothing"},
      {L"no names here", L"no names here", "a text without names stays"},
      {L"Logged in as bob77", L"Logged in as account-2", "a name"},
      {L"BOB77 then Bob77 then bob77", L"account-2 then account-2 then account-2", "any case, the same alias"},
      {L"user ann.smith signed in", L"user account-3 signed in", "the longer name wins where names overlap"},
      {L"ann and ann.smith", L"account-1 and account-3", "the shorter name still counts on its own"},
      {L"\"AccountName\"\t\"ann\"", L"\"AccountName\"\t\"account-1\"", "inside quotes"},
      {L"joanne", L"joanne", "inside another word a name is no name"},
      {L"bob77bob77", L"bob77bob77", "run together, two names make another word"},
      {L"bob77,bob77", L"account-2,account-2", "back to back"},
      {L"(ann)", L"(account-1)", "between brackets"},
      {L"ann_", L"account-1_", "an underscore is no letter"},
  };
  for (const Case& c : cases) EXPECT_EQ(HideAccountNames(c.text, accounts), c.hidden) << c.why;
  // With an empty account list, the text is left as it is.
  EXPECT_EQ(HideAccountNames(L"ann", {}), L"ann") << "no known account: nothing to hide";
  // Regression: an account "game" turned "GameAction" into "account-1Action".
  EXPECT_EQ(HideAccountNames(L"GameAction [AppID 604118] game", {L"game"}), L"GameAction [AppID 604118] account-1");
  // Letters outside ASCII count as word letters, so the accented name inside a longer accented
  // word is not hidden. A digit just before "ren" likewise keeps it part of another word.
  EXPECT_EQ(HideAccountNames(L"ren\u00E9e ren\u00E9 2ren", {L"ren\u00E9", L"ren"}), L"ren\u00E9e account-1 2ren")
      << "a letter beyond ASCII or a digit beside a name makes another word";
}

// Without known accounts, HideSteamIds replaces three forms with <steam-id>: the 17-digit 64-bit
// number, the [U:1:n] form and the STEAM_x:y:n form in any case. A digit touching any of them on
// either side makes a different number, which stays.
TEST(HideSteamIds, EveryWrittenFormAndNoOtherNumber) {
  struct Case {
    std::wstring text;
    std::wstring hidden;
    const char* why;
  };
  // "12345678901234567" stays although it has 17 digits, so the 64-bit form is recognised by how
  // it starts, not by length alone. The G form stays because only the U form names an account.
  const Case cases[] = {
      {L"SteamID 76561197960287930 signed in", L"SteamID <steam-id> signed in", "the 64-bit number"},
      {L"\"76561190000000001\"", L"\"<steam-id>\"", "a key of loginusers.vdf"},
      {L"user [U:1:22202] online", L"user <steam-id> online", "the [U:1:n] form"},
      {L"[U:1:4294967295]", L"<steam-id>", "the highest account number"},
      {L"legacy STEAM_0:1:11101 and steam_1:0:5", L"legacy <steam-id> and <steam-id>", "the STEAM_x:y:n form"},
      {L"id=76561197960287930&x", L"id=<steam-id>&x", "inside a query"},
      {L"765611979602879301", L"765611979602879301", "18 digits are another number"},
      {L"1765611979602879", L"1765611979602879", "digits of a longer number are no ID"},
      {L"12345678901234567", L"12345678901234567", "17 digits of another start"},
      {L"[U:1:]", L"[U:1:]", "no number"},
      {L"[G:1:123]", L"[G:1:123]", "a group is no account"},
      {L"[2026-12-14 01:30:00] GameAction [AppID 604118, ActionID 2]",
       L"[2026-12-14 01:30:00] GameAction [AppID 604118, ActionID 2]", "dates and the game's number stay"},
  };
  for (const Case& c : cases) EXPECT_EQ(HideSteamIds(c.text), c.hidden) << c.why;
}

// Regression: the account's 32-bit number went through in paths and in the [U:1:n] form's other
// spellings.
TEST(HideSteamIds, AKnownAccountsNumberInEveryForm) {
  // SteamAccountIds subtracts 76561197960265728 from each quoted 17-digit number and keeps each
  // result once. For example, 76561197960287930 gives 22202. Its repeat adds nothing, and
  // 76561190000000000 lies below that base, so it is skipped.
  const std::vector<std::wstring> ids = SteamAccountIds(
      L"\"users\"\r\n{\r\n\t\"76561197960287930\"\r\n\t{\r\n\t}\r\n\t\"76561190000000000\"\r\n}\r\n"
      L"\"76561197960287930\"");
  ASSERT_EQ(ids, std::vector<std::wstring>{L"22202"}) << "the ID less 76561197960265728, once; no number below it";
  struct Case {
    std::wstring text;
    std::wstring hidden;
    const char* why;
  };
  // Once passed in, a known account number is hidden wherever it stands as a number of its own.
  // Only a neighbouring digit makes it part of another number, so a trailing letter as in "22202x"
  // does not keep it. Any u:1:n form is hidden whether its number is known or not.
  const Case cases[] = {
      {L"C:\\Steam\\userdata\\22202\\config", L"C:\\Steam\\userdata\\<steam-id>\\config", "a folder"},
      {L"[U:1:22202]", L"<steam-id>", "the bracketed form"},
      {L"U:1:22202 x", L"<steam-id> x", "without brackets"},
      {L"[u:1:22202]", L"<steam-id>", "in small letters"},
      {L"[U:1:22202:0]", L"<steam-id>", "with an instance"},
      {L"u:1:987654321", L"<steam-id>", "any account without brackets"},
      {L"id 22202.", L"id <steam-id>.", "a number of its own"},
      {L"122202 222020", L"122202 222020", "inside a longer number it is another number"},
      {L"MENU:1:22202x", L"MENU:1:<steam-id>x", "a word before the U is no ID form, but the number still goes"},
  };
  for (const Case& c : cases) EXPECT_EQ(HideSteamIds(c.text, ids), c.hidden) << c.why;
  // The fourth HiddenNames member carries the account numbers into ScrubText.
  const HiddenNames names = {{}, {}, {}, ids};
  // ScrubText hides secrets first, so the cookie value, which begins with a Steam ID, is replaced
  // as a whole up to the space. Hiding the ID first would cut the value short at <steam-id> and
  // leave the rest in the text.
  EXPECT_EQ(ScrubText(L"steamLoginSecure=76561198000000001%7C%7CeyMitGzhZmHKJUECCDT0.tail next", names),
            L"steamLoginSecure=<hidden> next")
      << "secrets are hidden before Steam IDs, so an ID in a secret's value does not end it early";
}

// HideSecrets replaces the value after a secret-like key with <hidden> and keeps the key and its
// separator. The separator may be "=", ":", spaces around them, tabs between quoted pairs or JSON
// quotes. Inside quotes, the value runs to the closing quote and skips any escaped quotes.
TEST(HideSecrets, TokensTicketsAndPasswordsInTheirUsualFormsGo) {
  struct Case {
    std::wstring text;
    std::wstring hidden;
    const char* why;
  };
  // After a plain space, only a long value is hidden, so "token refresh" stays as prose. After "="
  // or ":", a long hex or Base64 run is hidden under any key, along with its "=" padding. "%3D"
  // and "%3A", in either case, count as "=" and ":".
  const Case cases[] = {
      {L"access_token=eyMitGzhZmHKJUECCDT0.eyJzdWIiOiI3NjU2In0.c2ln more", L"access_token=<hidden> more",
       "a web token after ="},
      {L"\"RefreshToken\"\t\t\"eyJ.planted-refresh\"", L"\"RefreshToken\"\t\t\"<hidden>\"", "a key and value line"},
      {L"{\"token\": \"abc\", \"x\": 1}", L"{\"token\": \"<hidden>\", \"x\": 1}", "JSON, however short the value"},
      {L"AuthTicket: 14000000AB12CD34EF5600 ok", L"AuthTicket: <hidden> ok", "a ticket after :"},
      {L"Password=hunter2", L"Password=<hidden>", "a password, any case"},
      {L"client_secret = s3cr3t;", L"client_secret = <hidden>;", "spaces around ="},
      {L"got access token ZXlKaGJHY2lPaUpGWkVSVFFTSjk1", L"got access token <hidden>", "a long value after a space"},
      {L"waiting for token refresh", L"waiting for token refresh", "a short word after a space is prose"},
      {L"steamid=12345678", L"steamid=<hidden>", "an account number named as such"},
      {L"key=0123456789abcdef0123", L"key=<hidden>", "a long hex run after ="},
      {L"blob: QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=", L"blob: <hidden>", "a long Base64 run after :"},
      {L"sig:'9f86d081884c7d659a2feaa0c55ad015'", L"sig:'<hidden>'", "a quoted hex run"},
      {L"[2026-12-14 01:30:01] GameAction [AppID 604118, ActionID 1] : LaunchApp changed task to Completed",
       L"[2026-12-14 01:30:01] GameAction [AppID 604118, ActionID 1] : LaunchApp changed task to Completed",
       "the lines the stall check reads stay"},
      {L"Mon Dec 14 01:30:00 2026 UTC - service call", L"Mon Dec 14 01:30:00 2026 UTC - service call",
       "times stay"},
      {L"C:\\Program Files (x86)\\Steam\\logs", L"C:\\Program Files (x86)\\Steam\\logs", "paths stay"},
      {L"token", L"token", "the word alone at the end"},
      {L"] : access_token=eyMitGzhZmHKJUECCDT0.x", L"] : access_token=<hidden>",
       "a key after \":\" stays, its value goes"},
      {L"x: a1b2c3d4e5f6a7b8c9d0==,", L"x: <hidden>,", "Base64 padding goes with its run"},
      // Regression: these words, web-form separators and escaped quotes let secrets through.
      {L"Authorization: Bearer abc", L"Authorization: <hidden>", "an authorization header"},
      {L"bearer=abc def", L"bearer=<hidden> def", "a bearer token"},
      {L"Cookie: sid=abc", L"Cookie: <hidden>", "a cookie"},
      {L"refresh=abc", L"refresh=<hidden>", "a refresh value"},
      {L"sessionid=abc", L"sessionid=<hidden>", "a session"},
      {L"pwd=hunter2", L"pwd=<hidden>", "pwd"},
      {L"proxyPass: hunter2", L"proxyPass: <hidden>", "pass"},
      {L"steamLoginSecure=abc", L"steamLoginSecure=<hidden>", "secure"},
      {L"auth=abc", L"auth=<hidden>", "auth"},
      {L"?password%3Dhunter2&x=1", L"?password%3D<hidden>&x=1", "%3D is an ="},
      {L"token%3aabc def", L"token%3a<hidden> def", "%3A is a :, in any case"},
      {L"blob%3DQUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo= x", L"blob%3D<hidden> x", "a long run after %3D"},
      {L"{\"password\": \"a\\\"b c\\\" d\", \"x\": 1}", L"{\"password\": \"<hidden>\", \"x\": 1}",
       "an escaped quote inside a quoted value"},
  };
  // A key word standing alone with nothing after it is left unchanged. The stall-check lines,
  // times and paths in the cases above come through untouched.
  for (const Case& c : cases) EXPECT_EQ(HideSecrets(c.text), c.hidden) << c.why;
}

// HideNames replaces user texts with <user> anywhere, even inside a longer word. Accounts and
// personas become account-N and persona-N only as whole words. All matching ignores case.
TEST(HideNames, UserAccountsAndPersonasWhateverTheirCase) {
  HiddenNames names;
  names.userTexts = {L"C:\\users\\Ann.Smith", L"C:\\users\\ANNSMI~1", L"Ann.Smith", L"ANNSMI~1"};
  names.accounts = {L"ann_plays", L"bob77"};
  // The empty first persona still holds place 1, so "Wizard Bob" is persona-2, and an empty name
  // matches nothing.
  names.personas = {L"", L"Wizard Bob"};
  struct Case {
    std::wstring text;
    std::wstring hidden;
    const char* why;
  };
  // The whole profile path becomes a single <user>, so the longer user text wins over the bare
  // name it contains. The 8.3 short path is listed as its own text because it shares no spelling
  // with the long one.
  const Case cases[] = {
      {L"C:\\users\\Ann.Smith\\AppData\\Local\\x.log", L"<user>\\AppData\\Local\\x.log", "the profile path"},
      {L"c:\\USERS\\ann.smith\\Desktop", L"<user>\\Desktop", "in any case"},
      {L"C:\\users\\ANNSMI~1\\AppData", L"<user>\\AppData", "the short 8.3 path"},
      {L"D:/Games/ann.smith/Steam", L"D:/Games/<user>/Steam", "the user name in another path"},
      {L"signed in as Bob77 (Wizard BOB)", L"signed in as account-2 (persona-2)", "accounts and personas"},
      {L"Wizard Bobby and bob77x", L"Wizard Bobby and bob77x", "names inside other words stay"},
      {L"C:\\users\\Ann.Smithers", L"<user>ers", "the user's texts count anywhere"},
      {L"an empty persona hides nothing", L"an empty persona hides nothing", "empty names are skipped"},
  };
  for (const Case& c : cases) EXPECT_EQ(HideNames(c.text, names), c.hidden) << c.why;

  // PersonasBesides blanks each persona equal, without case, to a character name, rather than
  // removing it. This keeps the others at their places, so "Cy" is still third.
  EXPECT_EQ(PersonasBesides({L"Ren\u00E9", L"Wizard Bob", L"Cy"}, {L"", L"wizard bob", L"Ann"}),
            (std::vector<std::wstring>{L"Ren\u00E9", L"", L"Cy"}))
      << "a persona that is a character's name stays in the launcher's log; the others keep their numbers";
}

// KeepStallCheckLines keeps console lines that have a bracketed time and a GameAction for AppID
// 604118. It rebuilds each one from the parts it read: the time, AppID, ActionID and any task
// change it reports. Every other non-empty line is only counted.
TEST(KeepStallCheckLines, CarriesOnlyTheLinesTheStallCheckReadsRebuiltFromWhatItReads) {
  const HiddenNames names = {{L"C:\\users\\ann", L"ann"}, {L"ann_plays"}, {L"Wizard"}};
  const std::wstring console =
      L"[2026-12-14 01:29:58] Logged in as ann_plays (Wizard) 76561197960287930\r\n"
      L"[2026-12-14 01:29:59] RefreshToken=eyMitGzhZmHKJUECCDT0.planted\r\n"
      L"\r\n"
      L"[2026-12-14 01:30:00] GameAction [AppID 604118, ActionID 1] : LaunchApp changed task to "
      L"RunningInstallScript\r\n"
      L"[2026-12-14 01:30:01] GameAction [AppID 999, ActionID 2] : LaunchApp another game\r\n"
      L"[2026-12-14 01:30:02] GameAction [AppID 604118, ActionID 3] : user ann_plays token=0123456789abcdef01 "
      L"[U:1:22202] C:\\users\\ann\\x\r\n"
      L"GameAction [AppID 604118, ActionID 4] : no time in front\r\n"
      L"[2026-12-14 01:30:03] GameAction [AppID 604118, ActionID 5] : last line without a break";
  // Four of the console lines are left out: the sign-in, the token line, the other AppID and the
  // line without a time. The empty line is counted neither way. ActionIDs 1, 3 and 5 are kept, 5
  // even though the text ends without a line break.
  const KeptSteamLines kept = KeepStallCheckLines(console, SteamLogKind::Console, names);
  // Kept lines end in CRLF whatever the input used. A closing line gives the left-out count.
  EXPECT_EQ(kept.text,
            L"[2026-12-14 01:30:00] GameAction [AppID 604118, ActionID 1] : changed task to RunningInstallScript\r\n"
            L"[2026-12-14 01:30:02] GameAction [AppID 604118, ActionID 3]\r\n"
            L"[2026-12-14 01:30:03] GameAction [AppID 604118, ActionID 5]\r\n"
            L"4 other lines left out\r\n");
  EXPECT_EQ(kept.kept, 3u);
  EXPECT_EQ(kept.leftOut, 4u) << "empty lines are not counted";

  // A kept service line carries only its rebuilt stamp. The console-shaped line is left out, and
  // so is the line whose day is padded with a space, making 2.
  const std::wstring service =
      L"Mon Dec 14 01:30:00 2026 UTC - call from Wizard\n"
      L"[2026-12-14 01:30:01] a line of the console's shape\n"
      L"Mon Dec  4 01:30:00 2026 UTC - a day with a space\n"
      L"Mon Dec 14 01:30:05 2026 UTC - password: hunter2\n";
  const KeptSteamLines serviceKept = KeepStallCheckLines(service, SteamLogKind::Service, names);
  EXPECT_EQ(serviceKept.text,
            L"Mon Dec 14 01:30:00 2026 UTC\r\n"
            L"Mon Dec 14 01:30:05 2026 UTC\r\n"
            L"2 other lines left out\r\n");
  // Empty input still gets the closing line, with a count of zero.
  EXPECT_EQ(KeepStallCheckLines(L"", SteamLogKind::Service, names).text, L"0 other lines left out\r\n");
  // LeftOutLinesText uses the singular only for exactly 1.
  EXPECT_EQ(LeftOutLinesText(1), L"1 other line left out");
  EXPECT_EQ(LeftOutLinesText(312), L"312 other lines left out");
}

// Regression: a kept line carried whatever followed its stamp or the game's part, so anything
// written after a stamp (a persona, a mail address, a user folder) went into the report.
TEST(KeepStallCheckLines, CarriesNothingOfAKeptLineButWhatTheStallCheckReads) {
  // A default HiddenNames hides nothing, so everything kept below comes from the rebuild alone.
  const HiddenNames names;
  struct Case {
    SteamLogKind kind;
    std::wstring line;
    std::wstring kept;
    const char* why;
  };
  // A service stamp is read field by field, with any character accepted between fields. It is
  // written back in a fixed form with the weekday worked out from the time read. So an unknown
  // weekday comes out as a real one, and a 30th of February rolls over to the 2nd of the next
  // month.
  const Case cases[] = {
      {SteamLogKind::Service,
       L"Mon Dec 14 01:30:02 2026 UTC - userdata\\22202\\config persona Jos\u00E9 \"Ace\" mail ann@example.com",
       L"Mon Dec 14 01:30:02 2026 UTC", "a service line carries its stamp alone"},
      {SteamLogKind::Service, L"Ann Dec 14X01:30:02Y2026ZUTCann@example.com", L"Mon Dec 14 01:30:02 2026 UTC",
       "the stamp is rebuilt: what stands between its parts is not carried"},
      {SteamLogKind::Service, L"Mon Feb 30 23:59:59 2026 UTC", L"Mon Mar 02 23:59:59 2026 UTC",
       "the time the check reads, written as a date"},
      {SteamLogKind::Console,
       L"[2026-12-14 01:30:02] ann@example.com GameAction [AppID 604118, ActionID 7] : Jos\u00E9 \"Ace\" "
       L"token=abc waiting for user response to ShowEula now",
       L"[2026-12-14 01:30:02] GameAction [AppID 604118, ActionID 7] : waiting for user response to ShowEula",
       "a console line carries its stamp, the game's part and the wait it reports"},
      {SteamLogKind::Console,
       L"[2026-12-14 01:30:03] GameAction [AppID 604118, ActionID 8] : C:\\users\\ann LaunchApp changed task to "
       L"RunningInstallScript for ann",
       L"[2026-12-14 01:30:03] GameAction [AppID 604118, ActionID 8] : changed task to RunningInstallScript",
       "the install script's wait"},
      {SteamLogKind::Console, L"[2026-12-14 01:30:04] GameAction [AppID 604118, ActionID 9] : Completed for ann",
       L"[2026-12-14 01:30:04] GameAction [AppID 604118, ActionID 9]", "no wait: no more than the game's part"},
      {SteamLogKind::Console, L"[2026/12/14T01h30m05]Ann GameAction [AppID 604118, ActionID 2] : x",
       L"[2026-12-14 01:30:05] GameAction [AppID 604118, ActionID 2]", "the stamp's separators are not carried"},
      {SteamLogKind::Console, L"[2026-12-14 01:30:06] GameAction [AppID 604118, ActionID hunter2] : x",
       L"[2026-12-14 01:30:06] GameAction [AppID 604118, ActionID ?]", "an action that is no number"},
      {SteamLogKind::Console, L"[2026-12-14 01:30:07] GameAction [AppID 604118,ann@example.com]",
       L"[2026-12-14 01:30:07] GameAction [AppID 604118, ActionID ?]", "no action at all"},
      {SteamLogKind::Console, L"[2026-12-14 01:30:08] GameAction [AppID 604118, ActionID 12ann] : x",
       L"[2026-12-14 01:30:08] GameAction [AppID 604118, ActionID 12]", "only the action's digits"},
  };
  // A console ActionID that is missing or does not start with digits is written as "?", and any
  // letters after its digits are dropped. Each case is one line, so exactly one line is kept and
  // none are left out.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const KeptSteamLines kept = KeepStallCheckLines(c.line + L"\r\n", c.kind, names);
    EXPECT_EQ(kept.text, c.kept + L"\r\n0 other lines left out\r\n");
    EXPECT_EQ(kept.kept, 1u);
  }
}

}  // namespace
