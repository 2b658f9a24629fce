/*
 * Parses the utility's command line. CommandTail drops the program name, and SplitArguments splits
 * the rest by the system's quoting rules. HasFlag, GetOption and SplitCommaList then read flags,
 * "/name:value" options and comma lists from those arguments. UsageLines holds the help text,
 * built once.
 */
#include "updater/command/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include "updater/system/owner.h"

namespace freshen {

std::wstring CommandTail(const std::wstring& commandLine) {
  size_t pos = 0;
  if (!commandLine.empty() && commandLine[0] == L'"') {
    const size_t close = commandLine.find(L'"', 1);
    // An unclosed quote takes the whole line as the program name and leaves an empty tail;
    // "\"C:\Program Files\F.exe\"  /step:get" gives "/step:get" once the blanks are skipped.
    pos = close == std::wstring::npos ? commandLine.size() : close + 1;
  } else {
    while (pos < commandLine.size() && commandLine[pos] != L' ' && commandLine[pos] != L'\t') ++pos;
  }
  while (pos < commandLine.size() && (commandLine[pos] == L' ' || commandLine[pos] == L'\t')) ++pos;
  return commandLine.substr(pos);
}

Arguments SplitArguments(const std::wstring& tail) {
  int count = 0;
  // UniqueArgv owns the array CommandLineToArgvW allocates; a null result gives no arguments.
  UniqueArgv argv(CommandLineToArgvW(tail.c_str(), &count));
  Arguments args;
  if (!argv) return args;
  for (int i = 0; i < count; ++i) args.emplace_back(argv.Get()[i]);
  return args;
}

bool HasFlag(const Arguments& args, const std::wstring& word) {
  const std::wstring flag = L"/" + word;
  for (const std::wstring& arg : args) {
    // The match is exact and case-sensitive: "/Scan" does not match the word "scan".
    if (arg == flag) return true;
  }
  return false;
}

std::wstring GetOption(const Arguments& args, const std::wstring& name) {
  const std::wstring prefix = L"/" + name + L":";
  for (const std::wstring& arg : args) {
    // Example: "/STEP:apply" with name "step" gives "apply"; the first match wins, so a later
    // "/step:" is ignored.
    if (arg.size() >= prefix.size() &&
        CompareStringOrdinal(arg.data(), static_cast<int>(prefix.size()), prefix.data(),
                             static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL) {
      return arg.substr(prefix.size());
    }
  }
  return L"";
}

std::vector<std::wstring> SplitCommaList(const std::wstring& text) {
  std::vector<std::wstring> items;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(L',', start);
    const std::wstring item = text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
    // Example: "a,,b," gives "a" and "b", and "" gives nothing.
    if (!item.empty()) items.push_back(item);
    if (comma == std::wstring::npos) return items;
    start = comma + 1;
  }
}

const std::vector<std::wstring>& UsageLines() {
  // The function-local static is built on the first call and the same vector is returned by
  // reference after that.
  static const std::vector<std::wstring> lines = {
      L"Cloister Update Utility - Usage",
      L"================================",
      L"",
      L"Update to the latest version in a given release channel",
      L"\tFreshen.exe [update|upgrade] software (/channel:[stable|preview|live]) {Options}",
      L"",
      L"Update to the latest update of a specific version",
      L"\tFreshen.exe [update|upgrade] software (/version:[a.bb.c]) (/update:[d]) {Options}",
      L"",
      L"Options:",
      L"\t/scope:[full|core|meta|lang|tmpl]",
      L"\t\tfull - update all components",
      L"\t\tcore - core components (for classic, same as full)",
      L"\t\tmeta - update metadata (lang and tmpl)",
      L"\t\tlang - update language files",
      L"\t\ttmpl - update Presets.ini",
      L"\t/step:[get|scan|prepare|apply]",
      L"\t\tget - download updated information to update.json",
      L"\t\tscan - check for updates, use existing update.json if present",
      L"\t\tprepare - download updates, but don't install",
      L"\t\tapply - install updates",
      L"",
  };
  return lines;
}

}  // namespace freshen
