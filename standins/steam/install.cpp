#include "standins/steam/install.h"

#include <windows.h>

#include "shared/files.h"
#include "shared/handles.h"
#include "shared/paths.h"
#include "shared/text.h"
#include "standins/cloister/install.h"

using namespace shared;

namespace standin {

namespace {

constexpr const wchar_t* kHelperNames[] = {L"steamwebhelper.exe", L"gameoverlayui64.exe", L"steamerrorreporter.exe"};

// Creates the key if missing; the data size includes the terminating null.
bool SetSteamValue(const wchar_t* name, const std::wstring& value) {
  UniqueKey key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(),
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  return RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// The registry SteamExe value is stored with forward slashes: C:\T\Steam\steam.exe becomes
// C:/T/Steam/steam.exe.
std::wstring ForwardSlashes(std::wstring path) {
  for (wchar_t& c : path) {
    if (c == L'\\') c = L'/';
  }
  return path;
}

// Doubles each backslash for the quoted path in the library file: C:\T becomes C:\\T. Working on
// UTF-8 bytes is sound, as no multibyte sequence contains the backslash byte.
std::string Escaped(const std::wstring& path) {
  std::string text;
  for (char c : WideToUtf8(path)) {
    if (c == '\\') text += '\\';
    text += c;
  }
  return text;
}

}  // namespace

SteamInstall InstallStandinSteam(const std::wstring& folder, const std::wstring& usualAccount) {
  SteamInstall steam;
  steam.steamFolder = JoinPath(folder, L"Steam");
  steam.steamExe = JoinPath(steam.steamFolder, L"steam.exe");
  const std::wstring programs = StandinProgramsFolder();
  const std::wstring gameFolder = steam.steamFolder + L"\\steamapps\\common\\Velmora Chronicles";
  steam.gameExe = JoinPath(gameFolder, L"VelmoraChronicles.exe");
  CreateFolders(gameFolder);
  CreateFolders(steam.steamFolder + L"\\config");
  CreateFolders(steam.steamFolder + L"\\logs");
  // FALSE overwrites, so reinstalling into the same folder refreshes the programs.
  CopyFileW(JoinPath(programs, L"steam.exe").c_str(), steam.steamExe.c_str(), FALSE);
  for (const wchar_t* helper : kHelperNames) {
    CopyFileW(JoinPath(programs, L"steam.exe").c_str(), JoinPath(steam.steamFolder, helper).c_str(), FALSE);
  }
  CopyFileW(JoinPath(programs, L"VelmoraChronicles.exe").c_str(), steam.gameExe.c_str(), FALSE);
  WriteWholeFile(steam.steamFolder + L"\\steamapps\\libraryfolders.vdf",
                 "\"libraryfolders\"\r\n{\r\n\t\"0\"\r\n\t{\r\n\t\t\"path\"\t\t\"" + Escaped(steam.steamFolder) +
                     "\"\r\n\t}\r\n}\r\n");
  WriteWholeFile(steam.steamFolder + L"\\steamapps\\appmanifest_604118.acf",
                 "\"AppState\"\r\n{\r\n\t\"appid\"\t\t\"604118\"\r\n\t\"installdir\"\t\t\"Velmora Chronicles\"\r\n}\r\n");
  SetSteamValue(L"SteamExe", ForwardSlashes(steam.steamExe));
  // Without an account, no auto-login value or login users file is written, and those left by an
  // earlier install stay as they are.
  if (!usualAccount.empty()) {
    SetSteamValue(L"AutoLoginUser", usualAccount);
    WriteWholeFile(steam.steamFolder + L"\\config\\loginusers.vdf",
                   "\"users\"\r\n{\r\n\t\"76561190000000000\"\r\n\t{\r\n\t\t\"AccountName\"\t\t\"" +
                       WideToUtf8(usualAccount) + "\"\r\n\t}\r\n}\r\n");
  }
  return steam;
}

void ForgetStandinSteam() {
  // Deletes all subkeys and values under the key, whoever wrote them; the key itself remains,
  // empty.
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam");
}

bool WriteSteamScenario(const SteamInstall& steam, const std::wstring& text) {
  return WriteWholeFile(JoinPath(steam.steamFolder, L"scenario.ini"), WideToUtf8(text));
}

std::vector<std::wstring> ReadSteamEvents(const SteamInstall& steam) {
  std::vector<std::wstring> lines;
  const std::wstring text = ReadTextFile(JoinPath(steam.steamFolder, L"standin-events.txt"));
  size_t begin = 0;
  // Same line rules as the whiteout list: split on LF, a trailing CR dropped, empty lines skipped.
  while (begin < text.size()) {
    size_t end = text.find(L'\n', begin);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    begin = end + 1;
  }
  return lines;
}

}  // namespace standin
