#pragma once
// Lines in the shapes a Steam writes to its console log (local time) and service log (UTC),
// for tests that lay out real log files.

#include <string>

long long UtcSecondsNow();
// "[yyyy-mm-dd hh:mm:ss] GameAction [AppID " + rest + "\r\n", stamped with the local time of
// the UTC second count `utcSeconds`.
std::string ConsoleLine(long long utcSeconds, const std::string& rest);
// "Www Mmm dd hh:mm:ss yyyy UTC - " + text + "\r\n".
std::string ServiceLine(long long utcSeconds, const std::string& text);
