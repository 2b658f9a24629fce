/*
 * Carries out the plain operations. "download" stores a fetched body in the temporary folder and
 * "print" writes one out. "run_setup" copies a setup program into the secure folder, checks the
 * copy's signature, and starts it through a hidden command shell that then deletes the copy and
 * the folder.
 */
#include "updater/operations.h"

#include <windows.h>
#include <shellapi.h>

#include "updater/console.h"
#include "updater/http.h"
#include "updater/native_file.h"
#include "updater/signature.h"

namespace freshen {

std::optional<std::wstring> DownloadName(const std::wstring& url) {
  if (url.empty()) return std::nullopt;
  size_t query = url.rfind(L'?');
  if (query == std::wstring::npos) query = url.size();
  const size_t slash = url.rfind(L'/', query);
  if (slash == std::wstring::npos) return std::nullopt;
  return url.substr(slash + 1, query - slash - 1);
}

std::wstring SetupCommand(const std::wstring& copy, const std::wstring& parameters, const std::wstring& folder) {
  // The whole command is wrapped in one more pair of quotes, which cmd strips, leaving the quoted
  // paths intact; "&" runs the deletion and the removal after the program, whatever it returned.
  return L"/c \"\"" + copy + L"\" " + parameters + L" & del \"" + copy + L"\" & rmdir \"" + folder + L"\"\"";
}

int RunDownload(const RunSettings& run) {
  const std::wstring& url = run.args[1];
  std::wstring name = GetOption(run.args, L"name");
  if (name.empty()) {
    const std::optional<std::wstring> fromUrl = DownloadName(url);
    if (!fromUrl) return kResultUsage;
    name = *fromUrl;
  }
  const std::optional<std::string> body = FetchUrl(url);
  if (!body) {
    Print(L" FAILED");
    return kResultFetchFailed;
  }
  StoreFile(run.tempFolder + L"\\" + name, *body);
  Print(L" done");
  return 0;
}

int RunPrint(const RunSettings& run) {
  const std::optional<std::string> body = FetchUrl(run.args[1]);
  if (!body) return kResultFetchFailed;
  PrintBody(*body);
  return 0;
}

int RunSetup(const RunSettings& run) {
  const std::wstring& program = run.args[1];
  CreateDirectoryW(run.secureFolder.c_str(), nullptr);
  const size_t slash = program.rfind(L'\\');
  const std::wstring copy = run.secureFolder + L"\\" + (slash == std::wstring::npos ? program : program.substr(slash + 1));
  if (!CopyFileW(program.c_str(), copy.c_str(), FALSE)) {
    RemoveDirectoryW(run.secureFolder.c_str());
    return kResultCopyFailed;
  }
  // The copy is checked against the signature beside the original: the copy is what runs, and
  // nobody but this utility writes into the secure folder.
  if (!VerifyFileSignature(copy, program + L".sig")) {
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(run.secureFolder.c_str());
    return kResultBadSignature;
  }
  std::wstring parameters = L"/open_agent";
  if (HasFlag(run.args, L"embedded")) parameters += L" /SILENT";
  const std::wstring command = SetupCommand(copy, parameters, run.secureFolder);
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.lpFile = L"cmd.exe";
  info.lpParameters = command.c_str();
  info.nShow = SW_HIDE;
  // Success means only that the shell started: the run returns without waiting for the setup
  // program.
  if (!ShellExecuteExW(&info)) {
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(run.secureFolder.c_str());
    return kResultStartFailed;
  }
  return 0;
}

}  // namespace freshen
