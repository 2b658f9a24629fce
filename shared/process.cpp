#include "shared/process.h"

#include <winternl.h>

#include <memory>
#include <new>

#include "shared/handles.h"
#include "shared/log.h"
#include "shared/paths.h"
#include "shared/text.h"

namespace shared {

namespace {

constexpr DWORD kChunkSize = 4096;
constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004);

// Reads the pipe until every writer has closed it or the deadline passes. The pipe is polled
// with PeekNamedPipe rather than read with a blocking ReadFile: a program (or a child that
// inherited its output) may keep the pipe open without writing, and a blocking read would then
// hold the caller past its time limit with no portable way to cancel it.
void ReadPipeUntil(HANDLE pipe, ULONGLONG deadline, std::string& output) {
  char chunk[kChunkSize];
  DWORD idleSleep = 1;
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return;  // all writers gone
    if (available > 0) {
      DWORD read = 0;
      if (!ReadFile(pipe, chunk, available < kChunkSize ? available : kChunkSize, &read, nullptr) || read == 0) return;
      output.append(chunk, read);
      idleSleep = 1;
      continue;
    }
    if (deadline != 0 && GetTickCount64() >= deadline) return;
    Sleep(idleSleep);
    if (idleSleep < 16) idleSleep *= 2;
  }
}

}  // namespace

bool RunProcess(const std::wstring& program, const std::wstring& arguments, bool wait, DWORD timeoutMs,
                DWORD* exitCode, std::string* output, bool noWindow) {
  std::wstring commandLine = Quote(program);
  if (!arguments.empty()) commandLine += L" " + arguments;

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};

  UniqueHandle readEnd;
  UniqueHandle writeEnd;
  if (output) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(readEnd.Put(), writeEnd.Put(), &inherit, 0)) return false;
    SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd.Get();
    startup.hStdError = writeEnd.Get();
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  }

  const std::wstring folder = ParentFolder(program);
  // CreateProcessW may write into the command line buffer.
  std::wstring mutableLine = commandLine;
  const BOOL started = CreateProcessW(program.c_str(), mutableLine.data(), nullptr, nullptr, output ? TRUE : FALSE,
                                      noWindow ? CREATE_NO_WINDOW : 0, nullptr, folder.empty() ? nullptr : folder.c_str(),
                                      &startup, &info);
  const DWORD startError = started ? 0 : GetLastError();
  // Only the child may hold the write end now, so the read end reports the output's end when
  // the child (and whatever inherited the handle from it) has closed it.
  writeEnd.Reset();

  if (!started) {
    WriteLog(L"could not start " + commandLine + L" (error " + std::to_wstring(startError) + L")");
    return false;
  }
  UniqueHandle process(info.hProcess);
  UniqueHandle thread(info.hThread);
  if (!wait) return true;

  const ULONGLONG start = GetTickCount64();
  const ULONGLONG deadline = timeoutMs == INFINITE ? 0 : start + timeoutMs;
  if (output) ReadPipeUntil(readEnd.Get(), deadline, *output);

  DWORD remaining = timeoutMs;
  if (timeoutMs != INFINITE) {
    const ULONGLONG spent = GetTickCount64() - start;
    remaining = spent >= timeoutMs ? 0 : static_cast<DWORD>(timeoutMs - spent);
  }
  const bool ended = WaitForSingleObject(process.Get(), remaining) == WAIT_OBJECT_0;
  if (exitCode) {
    *exitCode = 0;
    GetExitCodeProcess(process.Get(), exitCode);
  }
  return ended;
}

std::vector<RunningProcess> ListProcesses() {
  std::vector<RunningProcess> processes;
  // The list's size is not known in advance: ask with room to spare, and again with the size
  // the system reports while processes come and go in between.
  ULONG size = 256 * 1024;
  std::unique_ptr<char[]> buffer;
  NTSTATUS status = kInfoLengthMismatch;
  for (int attempt = 0; attempt < 8 && status == kInfoLengthMismatch; ++attempt) {
    buffer.reset(new (std::nothrow) char[size]);
    if (!buffer) return processes;
    ULONG needed = 0;
    status = NtQuerySystemInformation(SystemProcessInformation, buffer.get(), size, &needed);
    size = (needed > size ? needed : size) + 64 * 1024;
  }
  if (status < 0) return processes;
  for (size_t offset = 0;;) {
    const auto* entry = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(buffer.get() + offset);
    RunningProcess process;
    process.id = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(entry->UniqueProcessId));
    process.createdAt = static_cast<ULONGLONG>(entry->CreateTime.QuadPart);
    if (entry->ImageName.Buffer) process.exeName.assign(entry->ImageName.Buffer, entry->ImageName.Length / sizeof(wchar_t));
    processes.push_back(std::move(process));
    if (entry->NextEntryOffset == 0) break;
    offset += entry->NextEntryOffset;
  }
  return processes;
}

ULONG ProcessListSize() {
  char tooSmall[16];
  ULONG needed = 0;
  const NTSTATUS status = NtQuerySystemInformation(SystemProcessInformation, tooSmall, sizeof tooSmall, &needed);
  return status == kInfoLengthMismatch ? needed : 0;
}

std::vector<DWORD> ProcessIdsNamed(const std::vector<RunningProcess>& processes, const std::wstring& exeName) {
  std::vector<DWORD> ids;
  for (const RunningProcess& process : processes) {
    if (_wcsicmp(process.exeName.c_str(), exeName.c_str()) == 0) ids.push_back(process.id);
  }
  return ids;
}

std::vector<DWORD> ListProcessIds(const std::wstring& exeName) { return ProcessIdsNamed(ListProcesses(), exeName); }

}  // namespace shared
