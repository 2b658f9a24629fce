// A program the process tests start: what it does is given by its arguments. Started inside a
// stand-in box it tags itself as the stand-in programs do, so its own children answer the box.
// It is a window program without windows: a console program gets a console host process from
// Wine, and a console host that outlives a child the test ended holds the test runner's output
// open (seen as a test program that passed and then timed out).
//   exit <code>          ends with that exit code
//   sleep <ms>           waits, then ends with 0
//   write <bytes>        writes that many bytes (a counting pattern) to standard output
//   echo                 writes its own command line after the program word
//   spawn <ms>           starts "sleep <ms>" of itself with its own standard output, writes
//                        the child's process id, and ends at once (the child keeps the output
//                        open)
#include <windows.h>

#include <string>
#include <vector>

#include "shared/handles.h"
#include "standins/common/box_tag.h"
#include "standins/common/command_line.h"

using namespace shared;  // the platform layer under test

namespace {

void Write(const std::string& bytes) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  standin::TagOwnProcess();
  const std::vector<standin::Word> words = standin::SplitWords(standin::OwnArguments());
  const std::wstring mode = words.size() > 0 ? words[0].text : L"";
  const unsigned long value = words.size() > 1 ? std::wcstoul(words[1].text.c_str(), nullptr, 10) : 0;
  if (mode == L"exit") return static_cast<int>(value);
  if (mode == L"sleep") {
    Sleep(value);
    return 0;
  }
  if (mode == L"write") {
    std::string bytes(value, '\0');
    for (unsigned long i = 0; i < value; ++i) bytes[i] = static_cast<char>('a' + (i / 1000) % 26);
    Write(bytes);
    return 0;
  }
  if (mode == L"echo") {
    const std::wstring arguments = standin::OwnArguments();
    Write(std::string(arguments.begin(), arguments.end()));
    return 0;
  }
  if (mode == L"spawn") {
    wchar_t self[1024] = {};
    GetModuleFileNameW(nullptr, self, 1024);
    std::wstring line = L"\"" + std::wstring(self) + L"\" sleep " + std::to_wstring(value);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) return 9;
    const UniqueHandle process(info.hProcess), thread(info.hThread);
    Write(std::to_string(info.dwProcessId));
    return 0;
  }
  return 100;
}
