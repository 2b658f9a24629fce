#include "updater/command/file_operations.h"

#include <windows.h>
#include <tlhelp32.h>

#include "updater/crypto/signature.h"
#include "updater/staging/secure_folder.h"
#include "updater/system/console.h"
#include "updater/system/native_file.h"
#include "updater/system/programs.h"
#include "updater/transfer/http.h"

namespace freshen {

std::optional<std::wstring> DownloadName(const std::wstring& url) {
  if (url.empty()) return std::nullopt;
  size_t query = url.rfind(L'?');
  if (query == std::wstring::npos) query = url.size();
  const size_t slash = url.rfind(L'/', query);
  if (slash == std::wstring::npos) return std::nullopt;
  return url.substr(slash + 1, query - slash - 1);
}

std::optional<std::wstring> SetupCopyName(const std::wstring& fullPath) {
  const size_t slash = fullPath.find_last_of(L"\\/");
  const std::wstring name = slash == std::wstring::npos ? fullPath : fullPath.substr(slash + 1);
  if (name.empty() || name == L"." || name == L"..") return std::nullopt;
  for (wchar_t c : name) {
    if (c < 0x20 || c == 0x7F) return std::nullopt;
  }
  if (name.find_first_of(L":%!^&|<>\"") != std::wstring::npos) return std::nullopt;
  return name;
}

std::wstring SetupCommand(const std::wstring& copy, const std::wstring& parameters, const std::wstring& folder) {
  return L"/c \"\"" + copy + L"\" " + parameters + L" & del \"" + copy + L"\" & rmdir \"" + folder + L"\"\"";
}

bool IsTheSetupCopy(const ShellChild& child, unsigned long shellId, const std::wstring& copy) {
  if (child.parentId != shellId) return false;
  const auto same = [](const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
  };
  // The whole image path where it can be read; the program name only where it cannot.
  if (!child.imagePath.empty()) return same(child.imagePath, copy);
  const size_t slash = copy.find_last_of(L"\\/");
  return same(child.exeName, slash == std::wstring::npos ? copy : copy.substr(slash + 1));
}

ExitCode RunDownload(const RunSettings& run) {
  const std::wstring& url = run.options.operand;
  std::wstring name = run.options.name;
  if (name.empty()) {
    const std::optional<std::wstring> fromUrl = DownloadName(url);
    if (!fromUrl) return ExitCode::Usage;
    name = *fromUrl;
  }
  // The default folder is made here, one level, as the release operations make it; a folder
  // given with /temp: is used as it is.
  if (run.options.temp.empty()) CreateDirectoryW(run.tempFolder.c_str(), nullptr);
  // Written to the file as it arrives. An error page is no download, and neither is a body
  // that could not be written: both fail like a failed fetch, and nothing is left behind.
  if (DownloadToFile(url, run.tempFolder + L"\\" + name, L"") != FileDownload::Done) {
    Print(L" FAILED");
    return ExitCode::FetchFailed;
  }
  Print(L" done");
  return ExitCode::Success;
}

ExitCode RunPrint(const RunSettings& run) {
  // An error page is not the resource asked for: nothing is printed.
  const std::optional<std::string> body = FetchServedUrl(run.options.operand);
  if (!body) return ExitCode::FetchFailed;
  PrintBody(*body);
  return ExitCode::Success;
}

namespace {

// The program's full path (relative parts and "." and ".." resolved as the system resolves
// them); empty when it cannot be had.
std::wstring FullPathOf(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return {};
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return {};
  full.resize(length);
  return full;
}

std::wstring SystemCommandShell() {
  const std::wstring folder = SystemFolder();
  return folder.empty() ? std::wstring() : folder + L"\\cmd.exe";
}

std::wstring ImagePathOf(DWORD processId) {
  const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return {};
  wchar_t path[MAX_PATH * 2] = {};
  DWORD length = MAX_PATH * 2;
  if (!QueryFullProcessImageNameW(process.Get(), 0, path, &length)) return {};
  return std::wstring(path, length);
}

// True once the shell has started the setup copy itself, or has ended. The checked copy is held
// until then, so the file that runs is the file that was checked. The shell may start other
// programs first (a console host for its console): those do not count.
bool HasStartedTheCopy(DWORD shellId, const std::wstring& copy) {
  const HANDLE raw = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (raw == INVALID_HANDLE_VALUE) return false;
  const UniqueHandle snapshot(raw);
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
    if (entry.th32ParentProcessID != shellId || entry.th32ProcessID == shellId) continue;
    const ShellChild child{entry.th32ParentProcessID, entry.szExeFile, ImagePathOf(entry.th32ProcessID)};
    if (IsTheSetupCopy(child, shellId, copy)) return true;
  }
  return false;
}

// Returns true when the shell ended before the copy was seen running. A setup that starts and
// ends between two looks leaves a shell whose own "del" met the copy still held here.
bool WaitUntilTheCopyStarts(HANDLE shell, const std::wstring& copy) {
  const DWORD shellId = GetProcessId(shell);
  // Bounded: a shell that never starts the copy still ends by itself, and a minute is far
  // more than starting one program takes.
  for (int waited = 0; waited < 60000; waited += 5) {
    if (WaitForSingleObject(shell, 5) == WAIT_OBJECT_0) return true;
    if (HasStartedTheCopy(shellId, copy)) return false;
  }
  return false;
}

}  // namespace

ExitCode RunSetup(const RunSettings& run) {
  // The copy's name is a plain file name: the program's own name, never a path that reaches out
  // of the secure folder and never text the command shell below would read as more than a name.
  const std::wstring program = FullPathOf(run.options.operand);
  const std::optional<std::wstring> name = program.empty() ? std::nullopt : SetupCopyName(program);
  if (!name) return ExitCode::FilesNotSecured;
  // The copy runs with the rights of whoever started the utility, often an administrator: it
  // is made and checked only in a folder nobody else can write.
  const std::wstring secureFolder = ClaimSecureFolder(run.secureFolder);
  if (secureFolder.empty()) return ExitCode::FilesNotSecured;
  const std::wstring copy = secureFolder + L"\\" + *name;
  if (!CopyFileW(program.c_str(), copy.c_str(), FALSE)) {
    RemoveDirectoryW(secureFolder.c_str());
    return ExitCode::FilesNotSecured;
  }
  // Checked against the signature beside the original, and held from the check until the copy
  // has been started: nobody can write, replace or delete it in between.
  CheckedFile checked = OpenCheckedFile(copy);
  const std::optional<std::string> signature = LoadFile(program + L".sig", kSignatureLimit);
  if (!checked.file || !signature || !VerifySignature(checked.digest, *signature)) {
    if (checked.file) {
      DeleteCheckedFile(checked);
      checked.file.Reset();
    } else {
      DeleteFileW(copy.c_str());
    }
    RemoveDirectoryW(secureFolder.c_str());
    return ExitCode::BadSignature;
  }
  std::wstring parameters = L"/open_agent";
  if (run.options.embedded) parameters += L" /SILENT";
  const std::wstring command = SetupCommand(copy, parameters, secureFolder);
  // The shell by its full path in the system folder: a bare name would be looked for beside
  // this program and in the working folder first. It and the setup run in the system folder,
  // not in the folder the utility was started in, where they would find others' programs.
  const std::wstring shell = SystemCommandShell();
  UniqueHandle shellProcess;
  if (!ShellStartInSystemFolder(nullptr, shell, command, shellProcess)) {
    DeleteCheckedFile(checked);
    checked.file.Reset();
    RemoveDirectoryW(secureFolder.c_str());
    return ExitCode::StartFailed;
  }
  if (shellProcess && WaitUntilTheCopyStarts(shellProcess.Get(), copy)) {
    // The shell is gone, so nobody else cleans up: the copy and its folder go from here.
    DeleteCheckedFile(checked);
    checked.file.Reset();
    RemoveDirectoryW(secureFolder.c_str());
  }
  return ExitCode::Success;
}

}  // namespace freshen
