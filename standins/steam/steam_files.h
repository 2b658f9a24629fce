#pragma once
// The files the stand-in Steam reads and writes, all through the box's view when it runs in a
// box: its two logs, its remembered accounts, the game's place in its library, and an event
// log (outside every box, next to steam.exe) that tests read to see what happened.

#include <string>

// The account remembered in config\loginusers.vdf; empty when none.
std::wstring RememberedAccount(const std::wstring& steamFolder);
void RememberAccount(const std::wstring& steamFolder, const std::wstring& account);

// Console-log lines about the game and service-log lines, stamped `secondsAgo` in the past.
void LogGameAction(const std::wstring& steamFolder, const std::wstring& state, unsigned secondsAgo);
void LogService(const std::wstring& steamFolder, const std::wstring& text, unsigned secondsAgo);

// The game's executable from the library list and the game's manifest; empty when missing.
std::wstring GameExePath(const std::wstring& steamFolder);

// "<box or Computer> <pid> <event>" appended to standin-events.txt next to steam.exe.
void LogEvent(const std::wstring& steamFolder, const std::wstring& event);
std::wstring EventLogPath(const std::wstring& steamFolder);
