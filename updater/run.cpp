/*
 * Runs one invocation of the utility. RunUtility splits the command line, sets up the console
 * unless "/embedded" is given, and refuses other operations when running as SYSTEM. It then fixes
 * folders and architecture in RunSettings and dispatches on the first argument. The single-file
 * operations take their target from the second argument: download stores a fetched URL in the temp
 * folder, and print writes a fetched body out. run_setup copies a program into the secure folder,
 * checks its signature, and starts a hidden cmd.exe that runs the copy and then removes it.
 */
#include "updater/run.h"

#include <windows.h>
#include <shellapi.h>

#include "updater/console.h"
#include "updater/folders.h"
#include "updater/http.h"
#include "updater/native_file.h"
#include "updater/signature.h"
#include "updater/system_info.h"

namespace freshen {

RunSettings ReadRunSettings(Arguments args) {
  RunSettings run;
  run.args = std::move(args);
  run.programFolder = ProgramFolder();
  run.tempFolder = TempFolderFrom(GetOption(run.args, L"temp"), SystemTempPath());
  run.installFolder = GetOption(run.args, L"path");
  // Without "/path:" the utility's own folder is the install folder.
  if (run.installFolder.empty()) run.installFolder = run.programFolder;
  const std::wstring arch = GetOption(run.args, L"arch");
  run.arch = arch.empty() ? DetectArch() : MapArch(arch);
  run.secureFolder = SecureFolder();
  return run;
}

std::optional<std::wstring> DownloadName(const std::wstring& url) {
  if (url.empty()) return std::nullopt;
  size_t query = url.rfind(L'?');
  if (query == std::wstring::npos) query = url.size();
  // "a/b/setup.exe?x" gives "setup.exe". A URL ending in "/" gives an empty name rather than
  // nothing.
  const size_t slash = url.rfind(L'/', query);
  if (slash == std::wstring::npos) return std::nullopt;
  return url.substr(slash + 1, query - slash - 1);
}

std::wstring SetupCommand(const std::wstring& copy, const std::wstring& parameters, const std::wstring& folder) {
  // cmd /c drops the outer quote pair when the line starts with a quote, hence the extra pair. The
  // "&" separators delete the copy and its folder whether or not setup succeeds.
  return L"/c \"\"" + copy + L"\" " + parameters + L" & del \"" + copy + L"\" & rmdir \"" + folder + L"\"\"";
}

int RunDownload(const RunSettings& run) {
  // RunUtility calls this only when a second argument exists.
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
  // Only the file name is kept, so the copy sits directly in the secure folder.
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
  // No process handle is requested and nothing waits, so 0 means only that cmd.exe started, not
  // that setup ran.
  if (!ShellExecuteExW(&info)) {
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(run.secureFolder.c_str());
    return kResultStartFailed;
  }
  return 0;
}

namespace {

bool IsReleaseOperation(const std::wstring& word) {
  return word == L"update" || word == L"upgrade" || word == L"install" || word == L"modify";
}

int PrintUsage() {
  for (const std::wstring& line : UsageLines()) Print(line);
  return kResultUsage;
}

}  // namespace

int RunUtility(const std::wstring& commandLine) {
  RunOsVersion();
  const std::wstring tail = CommandTail(commandLine);
  Arguments args = SplitArguments(tail);
  const bool embedded = HasFlag(args, L"embedded");
  if (!embedded) {
    SetUpConsole();
    if (HasFlag(args, L"pause")) {
      Print(L"Cloister Update Utility");
      Print(tail);
      Print(L"");
      Print(L"Press enter to continue...");
      WaitForEnter();
    }
  }
  // This check comes before any settings are read. An empty command line passes and ends at the
  // usage text.
  if (!args.empty() && RunsAsLocalSystem() && !IsReleaseOperation(args[0])) {
    Print(L"Operation '" + args[0] + L"' is not permitted when running as SYSTEM");
    return kResultUsage;
  }
  const RunSettings run = ReadRunSettings(std::move(args));
  const std::wstring operation = run.args.empty() ? L"" : run.args[0];
  // With fewer than two arguments these operations fall through to the usage text and
  // kResultUsage.
  if (run.args.size() >= 2) {
    if (operation == L"download") return RunDownload(run);
    if (operation == L"print") return RunPrint(run);
    if (operation == L"run_setup") return RunSetup(run);
  }
  // The release and addon operations are not part of this build yet: they answer like any
  // other word that is no operation.
  return PrintUsage();
}

}  // namespace freshen
