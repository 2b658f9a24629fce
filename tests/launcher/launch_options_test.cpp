// Which command lines select the launcher's box-preparation run.

#include <gtest/gtest.h>

#include "launcher/launch_options.h"
#include "shared/text.h"

namespace {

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
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.commandLine));
    EXPECT_EQ(IsPrepareBoxRun(c.commandLine), c.prepare);
  }
}

}  // namespace
