#include "updater/command/utility_run.h"

#include "updater/command/file_operations.h"
#include "updater/release/release_operation.h"
#include "updater/staging/secure_folder.h"
#include "updater/system/console.h"
#include "updater/system/folders.h"
#include "updater/system/system_info.h"

namespace freshen {

RunSettings ReadRunSettings(Arguments args) {
  RunSettings run;
  run.args = std::move(args);
  run.programFolder = ProgramFolder();
  run.secureFolder = SecureFolder();
  TempFolderFacts facts;
  facts.option = GetOption(run.args, L"temp");
  facts.systemTemp = SystemTempPath();
  facts.secureFolder = run.secureFolder;
  if (facts.option.empty()) {
    facts.localSystem = RunsAsLocalSystem();
    facts.systemTempShared = !IsPrivateFolder(facts.systemTemp.substr(0, facts.systemTemp.find_last_not_of(L'\\') + 1));
  }
  const TempFolderChoice temp = ChooseTempFolder(facts);
  run.tempFolder = temp.path;
  run.tempFolderSecured = temp.secured;
  run.installFolder = GetOption(run.args, L"path");
  if (run.installFolder.empty()) run.installFolder = run.programFolder;
  const std::wstring arch = GetOption(run.args, L"arch");
  run.arch = arch.empty() ? DetectArch() : MapArch(arch);
  return run;
}

bool PrepareTempFolder(const RunSettings& run) { return !run.tempFolderSecured || EnsureSecureFolder(run.tempFolder); }

bool RefusedAsSystem(const Arguments& args, bool localSystem) {
  if (args.empty() || !localSystem) return false;
  const std::wstring& word = args[0];
  return word != L"update" && word != L"upgrade" && word != L"install" && word != L"modify";
}

namespace {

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
  if (RefusedAsSystem(args, RunsAsLocalSystem())) {
    Print(L"Operation '" + args[0] + L"' is not permitted when running as SYSTEM");
    return kResultUsage;
  }
  const RunSettings run = ReadRunSettings(std::move(args));
  const std::wstring operation = run.args.empty() ? L"" : run.args[0];
  if (run.args.size() >= 2) {
    if (operation == L"download") {
      // Nothing is fetched for a folder that is not fit to take it.
      if (!PrepareTempFolder(run)) {
        Print(L" FAILED");
        return kResultFetchFailed;
      }
      return RunDownload(run);
    }
    if (operation == L"print") return RunPrint(run);
    if (operation == L"run_setup") return RunSetup(run);
  }
  const bool releaseOperation = operation == L"update" || operation == L"upgrade" || operation == L"install";
  if ((releaseOperation && run.args.size() >= 2) || operation == L"modify") {
    // Downloads, stored documents and the folders made for them go nowhere another user could
    // have steered with a link or junction.
    if (!PrepareTempFolder(run)) {
      Print(L"Failed to secure update files - possible tampering detected");
      return kResultCopyFailed;
    }
    return RunReleaseOperation(run);
  }
  return PrintUsage();
}

}  // namespace freshen
