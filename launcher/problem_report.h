#pragma once
// The problem report: one zip file on the user's desktop that support can read without asking
// the player anything - the launcher's log and settings, versions, Windows and its displays,
// the boxes, and of the Steam logs only the lines the stall check reads. It is built from what
// is known to be safe: every other Steam log line is left out and counted, Steam account and
// persona names, Steam IDs, token-like values and the Windows user's name are hidden in what it
// copies, and nothing is read through a link, a junction or a second name of another file. It
// never holds a password, a sign-in token or Steam's account files (loginusers.vdf, config.vdf).

#include <windows.h>

#include <string>

namespace launcher {

// Gathers everything and writes the zip to the desktop; its full path, or empty when it could
// not be written. Blocks on the platform's settings tool: never call it on a window's thread.
std::wstring MakeProblemReport();

// Whether the command line holds "--report" as an argument of its own (the program first).
bool IsReportRun(const std::wstring& commandLine);

// "--report": makes the report without a window and prints its path, on the console of the
// program that started the launcher or into its redirected output. 0 when written, else 1.
int RunReportCommand();

// "Make a problem report": makes it off the window's thread while `owner` answers, then says
// over `owner` where the file is.
void MakeProblemReportOver(HWND owner);

}  // namespace launcher
