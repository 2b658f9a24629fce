// Stand-in of the platform's settings tool: "query <section> <setting>" prints the value,
// "set <section> <setting> [value]" stores it or, without a value, removes it. The control
// file's [FailSet] entry "<section>/<setting>=<code>" makes that set fail with the code.
#include <windows.h>

#include "shared/text.h"
#include "standins/common/command_line.h"
#include "standins/common/platform_files.h"

using namespace shared;

namespace {

constexpr int kBadCall = 2;

void Print(const std::wstring& text) {
  const std::string bytes = WideToUtf8(text);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// The value is the untouched rest of the command line, without one pair of enclosing quotes:
// values are passed without escapes, so a quote inside stays as it is.
std::wstring Unquote(const std::wstring& text) {
  if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') return text.substr(1, text.size() - 2);
  if (!text.empty() && text.front() == L'"') return text.substr(1);
  return text;
}

}  // namespace

int wmain() {
  const std::wstring folder = standin::OwnModuleFolder();
  const std::wstring arguments = standin::OwnArguments();
  standin::AppendCallLog(folder, L"ClstIni.exe", arguments);
  standin::HangIfAsked(folder, L"ClstIni.exe");

  const std::vector<standin::Word> words = standin::SplitWords(arguments);
  if (words.size() < 3) return kBadCall;
  const std::wstring& section = words[1].text;
  const std::wstring& setting = words[2].text;
  const std::wstring settings = standin::SettingsIniPath(folder);
  if (words[0].text == L"query") {
    const std::wstring value = standin::ReadIniValue(settings, section, setting);
    if (!value.empty()) Print(value + L"\r\n");
    return 0;
  }
  if (words[0].text != L"set") return kBadCall;
  const std::wstring failCode = standin::ReadIniValue(standin::ControlIniPath(folder), L"FailSet", section + L"/" + setting);
  if (!failCode.empty()) return _wtoi(failCode.c_str());
  const std::wstring value = Unquote(standin::RestAfter(arguments, words[2].end));
  const bool ok = value.empty() ? standin::RemoveIniValue(settings, section, setting)
                                : standin::WriteIniValue(settings, section, setting, value);
  return ok ? 0 : 1;
}
