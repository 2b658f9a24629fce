#pragma once
// The release and addon operations ("update", "upgrade", "install", "modify"): the server
// query or the stored documents, the checks, the release step, the addon work, the service
// stop and start around an apply, and the documents kept between the steps.

#include <string>

#include "updater/command/utility_run.h"

namespace freshen {

// One operation of the four; the result is the exit code.
int RunReleaseOperation(const RunSettings& run);

// Quotes one argument by the system's splitting rules, so that it arrives as one argument
// whatever it holds; an argument without blanks or quotes is left as it is.
std::wstring QuoteArgument(const std::wstring& argument);

// The name RunElevated prints for a program: "DrvCtl.exe" for the platform's DrvCtl.exe and
// Portal.exe alike, any other program's own file name.
std::wstring ElevatedRunName(const std::wstring& program);

// Prints the program's name (ElevatedRunName), a blank and the arguments, runs the program at
// its full path elevated and hidden in the system folder, and waits for it without a time
// limit. A failed start is not reported.
void RunElevated(const std::wstring& program, const std::wstring& arguments);

}  // namespace freshen
