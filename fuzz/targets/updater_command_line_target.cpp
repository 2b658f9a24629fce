// Fuzz target: the update utility's command line, taken as a whole process command line
// (UTF-8 bytes up to the first NUL): the tail, the arguments, the flags, the options and the
// comma lists read from it, and the options record made of them. Every argument must be made
// of the tail's characters.

#include <windows.h>

#include <algorithm>
#include <string>

#include "fuzz/engine/input_text.h"
#include "fuzz/engine/runner.h"
#include "updater/command/command_line.h"
#include "updater/command/file_operations.h"
#include "updater/command/options.h"
#include "updater/command/utility_run.h"
#include "updater/system/folders.h"

namespace {

// True when the characters of `part` occur in `whole` in the same order (not necessarily side
// by side), starting at `from`, which moves past the last one matched.
bool IsSubsequence(const std::wstring& part, const std::wstring& whole, size_t& from) {
  for (wchar_t c : part) {
    while (from < whole.size() && whole[from] != c) ++from;
    if (from >= whole.size()) return false;
    ++from;
  }
  return true;
}

bool IsSuffixOfAny(const std::wstring& value, const freshen::Arguments& args) {
  for (const std::wstring& arg : args) {
    if (arg.size() >= value.size() && arg.compare(arg.size() - value.size(), value.size(), value) == 0) return true;
  }
  return false;
}

std::string CheckCommandLine(const std::string& input) {
  using namespace freshen;
  const std::wstring line = fuzz::CommandLineText(input);
  const std::wstring tail = CommandTail(line);
  if (tail.size() > line.size() || line.compare(line.size() - tail.size(), tail.size(), tail) != 0) {
    return "the tail is not the end of the command line";
  }
  const Arguments args = SplitArguments(tail);
  if (!tail.empty()) {
    size_t from = 0;
    for (const std::wstring& arg : args) {
      if (!IsSubsequence(arg, tail, from)) return "an argument that is not made of the tail's characters";
    }
  }
  for (const wchar_t* word : {L"embedded", L"pause"}) {
    const bool given = std::find(args.begin(), args.end(), L"/" + std::wstring(word)) != args.end();
    if (HasFlag(args, word) != given) return "a flag found that was not given, or missed";
  }
  for (const wchar_t* name : {L"temp", L"path", L"arch", L"name", L"channel", L"release", L"version", L"update",
                              L"scope", L"step", L"add", L"remove", L"open"}) {
    const std::wstring value = GetOption(args, name);
    if (!value.empty() && !IsSuffixOfAny(value, args)) return "an option value not given";
    size_t from = 0;
    for (const std::wstring& item : SplitCommaList(value)) {
      if (item.empty() || item.find(L',') != std::wstring::npos) return "a list item empty or holding a comma";
      from = value.find(item, from);
      if (from == std::wstring::npos) return "a list item not in its list";
      from += item.size();
    }
  }
  const Options options = ParseOptions(args);
  if (options.temp != GetOption(args, L"temp") || options.step != GetOption(args, L"step") ||
      options.addList != SplitCommaList(GetOption(args, L"add")) || options.embedded != HasFlag(args, L"embedded")) {
    return "the options record differs from the arguments it was read from";
  }
  RefusedAsSystem(options, true);
  TempFolderFrom(GetOption(args, L"temp"), L"C:\\Windows\\Temp\\");
  if (args.size() >= 2) {
    const auto name = DownloadName(args[1]);
    if (name && (name->find(L'/') != std::wstring::npos || args[1].find(*name) == std::wstring::npos)) {
      return "a download name not taken from the URL's last part";
    }
  }
  return {};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  fuzz::FuzzTarget target;
  target.name = L"updater_command_line";
  target.check = CheckCommandLine;
  target.dictionary = {"\"", "\\", "\\\"", "\\\\\"", "\"\"", " ", "\t", "/", ":", ",", "/embedded", "/pause",
                       "/temp:", "/path:", "/arch:", "/name:", "/channel:", "/scope:", "update", "upgrade", "install",
                       "modify", "download", "print", "run_setup", "https://localhost/", "?", "\xc3\xa9",
                       "\xf0\x9f\x98\x80"};
  target.maxLength = 4096;
  target.amplifiedLength = 32767;  // the longest command line Windows passes
  return fuzz::RunFuzzer(target, argc, argv);
}
