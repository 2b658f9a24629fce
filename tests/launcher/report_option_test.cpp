// Which command lines select the problem report made without a window.

#include <gtest/gtest.h>

#include "launcher/problem_report.h"
#include "shared/text.h"

using namespace launcher;  // the launcher's code under test
using namespace shared;

namespace {

// Each case pairs a whole command line with whether IsReportRun picks the report made without a
// window. The program path or name that opens the line is never taken as an argument, even when it
// is exactly "--report" or holds it as a folder.
TEST(IsReportRun, OnlyTheOptionAsAnArgumentOfItsOwn) {
  struct Case {
    std::wstring commandLine;
    bool report;
    const char* why;
  } cases[] = {
      {L"\"C:\\Program Files\\Velmora Dodududi\\VelmoraDodududi.exe\" --report", true, "as support types it"},
      {L"VelmoraDodududi.exe first --report last", true, "between other words"},
      {L"VelmoraDodududi.exe \"--report\"", true, "quoted"},
      {L"VelmoraDodududi.exe", false, "the window"},
      {L"", false, "nothing at all"},
      {L"VelmoraDodududi.exe --REPORT", false, "other letter case"},
      {L"VelmoraDodududi.exe --reports", false, "a longer word"},
      {L"VelmoraDodududi.exe \"C:\\Users\\me\\Desktop\\my --report.txt\"", false, "a file whose name holds it"},
      {L"\"C:\\tools\\--report\\VelmoraDodududi.exe\"", false, "the program's own path is no argument"},
      {L"--report", false, "the program's own name is no argument"},
  };
  // The match is exact and case-sensitive, so "--REPORT" and "--reports" both stay window runs.
  // The quoted form still counts because the quotes are parsed away.
  for (const Case& c : cases) EXPECT_EQ(IsReportRun(c.commandLine), c.report) << c.why;
}

}  // namespace
