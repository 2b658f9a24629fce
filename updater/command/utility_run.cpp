#include "updater/command/utility_run.h"

#include "updater/command/file_operations.h"
#include "updater/exit_code.h"
#include "updater/release/release_operation.h"
#include "updater/staging/secure_folder.h"
#include "updater/system/console.h"
#include "updater/system/folder_tree.h"
#include "updater/system/folders.h"
#include "updater/system/system_info.h"

namespace freshen {

RunSettings ReadRunSettings(Options options) {
  RunSettings run;
  run.options = std::move(options);
  run.programFolder = ProgramFolder();
  run.secureFolder = SecureFolder();
  TempFolderFacts facts;
  facts.option = run.options.temp;
  facts.systemTemp = SystemTempPath();
  facts.secureFolder = run.secureFolder;
  if (facts.option.empty()) {
    facts.localSystem = RunsAsLocalSystem();
    // Only the release and addon operations read back, in a later step, what they stored
    // there, and install it: a "download" leaves its file where its user expects it.
    const Operation operation = run.options.operation;
    const bool releaseOperation = operation == Operation::Update || operation == Operation::Upgrade ||
                                  operation == Operation::Install || operation == Operation::Modify;
    facts.elevated = releaseOperation && RunsElevated();
    facts.systemTempShared = !IsPrivateFolder(facts.systemTemp.substr(0, facts.systemTemp.find_last_not_of(L'\\') + 1));
  }
  const TempFolderChoice temp = ChooseTempFolder(facts);
  run.tempFolder = temp.path;
  run.tempFolderSecured = temp.secured;
  run.installFolder = run.options.path.empty() ? run.programFolder : run.options.path;
  run.arch = run.options.arch.empty() ? DetectArch() : MapArch(run.options.arch);
  return run;
}

bool PrepareTempFolder(RunSettings& run) {
  if (!run.tempFolderSecured) return true;
  run.tempFolder = ClaimSecureFolder(run.tempFolder);
  return !run.tempFolder.empty();
}

bool RefusedAsSystem(const Options& options, bool localSystem) {
  if (options.argumentCount == 0 || !localSystem) return false;
  const std::wstring& word = options.word;
  return word != L"update" && word != L"upgrade" && word != L"install" && word != L"modify";
}

namespace {

int PrintUsage() {
  for (const std::wstring& line : UsageLines()) Print(line);
  return ResultOf(ExitCode::Usage);
}

}  // namespace

int RunUtility(const std::wstring& commandLine) {
  RunOsVersion();
  const std::wstring tail = CommandTail(commandLine);
  Options options = ParseOptions(SplitArguments(tail));
  if (!options.embedded) {
    SetUpConsole();
    if (options.pause) {
      Print(L"Cloister Update Utility");
      Print(tail);
      Print(L"");
      Print(L"Press enter to continue...");
      WaitForEnter();
    }
  }
  if (RefusedAsSystem(options, RunsAsLocalSystem())) {
    Print(L"Operation '" + options.word + L"' is not permitted when running as SYSTEM");
    return ResultOf(ExitCode::Usage);
  }
  RunSettings run = ReadRunSettings(std::move(options));
  switch (run.options.operation) {
    case Operation::Download:
      // Nothing is fetched for a folder that is not fit to take it.
      if (!PrepareTempFolder(run)) {
        Print(L" FAILED");
        return ResultOf(ExitCode::FetchFailed);
      }
      return ResultOf(RunDownload(run));
    case Operation::Print:
      return ResultOf(RunPrint(run));
    case Operation::RunSetup:
      return ResultOf(RunSetup(run));
    case Operation::Update:
    case Operation::Upgrade:
    case Operation::Install:
    case Operation::Modify:
      // Downloads, stored documents and the folders made for them go nowhere another user could
      // have steered with a link or junction.
      {
        const std::wstring fixedTemp = run.tempFolder;
        if (!PrepareTempFolder(run)) {
          Print(L"Failed to secure update files - possible tampering detected");
          return ResultOf(ExitCode::FilesNotSecured);
        }
        const int result = RunReleaseOperation(run);
        // A fresh folder of this run's own (its fixed name was taken) is found by no later run:
        // its downloads and documents go with the run, or every run would leave a whole
        // release's downloads behind under the Windows folder's Temp.
        if (run.tempFolder != fixedTemp) DeleteTree(run.tempFolder + L"\\", L"", true);
        return result;
      }
    case Operation::None:
      break;
  }
  return PrintUsage();
}

}  // namespace freshen
