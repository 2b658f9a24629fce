#include "updater/command/utility_run.h"

#include "updater/command/file_operations.h"
#include "updater/release/release_operation.h"
#include "updater/system/console.h"
#include "updater/system/folders.h"
#include "updater/system/system_info.h"

namespace freshen {

RunSettings ReadRunSettings(Arguments args) {
  RunSettings run;
  run.args = std::move(args);
  run.programFolder = ProgramFolder();
  run.tempFolder = TempFolderFrom(GetOption(run.args, L"temp"), SystemTempPath());
  run.installFolder = GetOption(run.args, L"path");
  if (run.installFolder.empty()) run.installFolder = run.programFolder;
  const std::wstring arch = GetOption(run.args, L"arch");
  run.arch = arch.empty() ? DetectArch() : MapArch(arch);
  run.secureFolder = SecureFolder();
  return run;
}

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
    if (operation == L"download") return RunDownload(run);
    if (operation == L"print") return RunPrint(run);
    if (operation == L"run_setup") return RunSetup(run);
  }
  const bool releaseOperation = operation == L"update" || operation == L"upgrade" || operation == L"install";
  if ((releaseOperation && run.args.size() >= 2) || operation == L"modify") return RunReleaseOperation(run);
  return PrintUsage();
}

}  // namespace freshen
