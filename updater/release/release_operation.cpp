#include "updater/release/release_operation.h"

#include <windows.h>

#include <optional>

#include "updater/addons/addon_work.h"
#include "updater/crypto/signature.h"
#include "updater/documents/confined_path.h"
#include "updater/documents/json.h"
#include "updater/documents/release_document.h"
#include "updater/documents/update_query.h"
#include "updater/exit_code.h"
#include "updater/release/scan.h"
#include "updater/staging/apply_journal.h"
#include "updater/staging/checked_file.h"
#include "updater/staging/staging.h"
#include "updater/system/console.h"
#include "updater/system/native_file.h"
#include "updater/system/owner.h"
#include "updater/system/programs.h"
#include "updater/system/run_lock.h"
#include "updater/system/system_info.h"
#include "updater/transfer/http.h"

namespace freshen {
namespace {

struct Documents {
  std::optional<SRelease> release;
  std::optional<JsonValue> addons;
};

std::string AsciiBytes(const std::wstring& text) {
  // The stored documents are all ASCII (the writer escapes everything else).
  std::string bytes;
  bytes.reserve(text.size());
  for (wchar_t c : text) bytes.push_back(static_cast<char>(c));
  return bytes;
}

std::optional<JsonValue> LoadDocument(const std::wstring& path) {
  const std::optional<std::string> bytes = LoadFile(path, kDocumentLimit);
  if (!bytes) return std::nullopt;
  std::optional<JsonValue> value = ParseJson(*bytes);
  if (!value || !value->Is(JsonKind::Object)) return std::nullopt;
  return value;
}

// A release is trusted only when its file list carries a valid signature and every path in it
// stays inside the folder it is installed into.
bool ReleaseAcceptable(const SRelease& release) {
  if (!VerifyFilesSignature(release)) return false;
  for (const auto& [path, file] : release.files) {
    if (!IsConfinedPath(path)) return false;
  }
  return true;
}

bool IsApplyStep(const std::wstring& step) { return step.empty() || step == L"apply"; }

}  // namespace

std::wstring QuoteArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: there they are doubled, and the quote escaped.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

std::wstring ElevatedRunName(const std::wstring& program) {
  const size_t slash = program.find_last_of(L"\\/");
  const std::wstring name = slash == std::wstring::npos ? program : program.substr(slash + 1);
  const auto is = [&](const wchar_t* platformTool) {
    return CompareStringOrdinal(name.c_str(), -1, platformTool, -1, TRUE) == CSTR_EQUAL;
  };
  // The platform's tools print their lines under the driver utility's name, Portal.exe's too:
  // what reads the utility's output knows them so.
  if (is(L"DrvCtl.exe") || is(L"Portal.exe")) return L"DrvCtl.exe";
  return name;
}

void RunElevated(const std::wstring& program, const std::wstring& arguments) {
  Print(ElevatedRunName(program) + L" " + arguments);
  UniqueHandle process;
  if (!ShellStartInSystemFolder(L"runas", program, arguments, process)) return;
  if (process) WaitForSingleObject(process.Get(), INFINITE);
}

namespace {

// What the command line asks of one release or addon run.
struct ReleaseJob {
  std::wstring operation;
  bool modifyRun = false;
  bool installRun = false;
  bool addonRun = false;
  std::wstring software;
  std::vector<std::wstring> addList;
  std::vector<std::wstring> removeList;
  std::wstring step;
  bool fresh = false;  // the server is asked (no step, or "get")
  std::wstring updateJson;
  std::wstring addonsJson;
};

ReleaseJob ReadReleaseJob(const RunSettings& run) {
  ReleaseJob job;
  job.operation = run.options.word;
  job.modifyRun = run.options.operation == Operation::Modify;
  job.installRun = run.options.operation == Operation::Install;
  job.addonRun = job.modifyRun || job.installRun;
  job.software = job.modifyRun ? L"cloister-addons" : run.options.operand;
  job.addList = run.options.addList;
  job.removeList = run.options.removeList;
  job.step = run.options.step;
  job.fresh = job.step.empty() || job.step == L"get";
  job.updateJson = run.tempFolder + L"\\update.json";
  job.addonsJson = run.tempFolder + L"\\addons.json";
  return job;
}

// The release and the addon document from the server; a result when the run ends here.
std::optional<int> AskServer(const RunSettings& run, const ReleaseJob& job, Documents& documents) {
  QueryInput query;
  query.software = job.software;
  query.action = job.operation;
  query.channel = run.options.channel;
  query.version = run.options.version;
  query.update = run.options.update;
  if (!job.modifyRun && query.channel.empty() && query.version.empty()) return ResultOf(ExitCode::Usage);
  const OsVersion& os = RunOsVersion();
  query.osMajor = os.major;
  query.osMinor = os.minor;
  query.osBuild = os.build;
  query.arch = run.arch;
  query.locale = UserLocaleName();
  CreateDirectoryW(run.tempFolder.c_str(), nullptr);
  // An error page is no answer of the server's: the query failed.
  const std::optional<std::string> body = FetchServedPath(UpdateHost(), QueryPath(query), kQueryAnswerLimit);
  if (!body || body->empty()) {
    // A "get" step exists to store what the server said; without an answer there is
    // nothing to store and the stored documents stay as they were.
    if (job.step == L"get") return ResultOf(ExitCode::FetchFailed);
    return std::nullopt;
  }
  const std::optional<JsonValue> answer = ParseJson(*body);
  if (answer && answer->Is(JsonKind::Object)) {
    if (!job.modifyRun) {
      const bool byVersion = !query.version.empty() && query.channel.empty();
      if (const JsonValue* object = answer->Member(byVersion ? L"update" : L"release")) {
        documents.release = ReadRelease(*object);
      }
    }
    const JsonValue* addons = answer->Member(L"addons");
    if (job.addonRun && addons && addons->Is(JsonKind::Object)) documents.addons = *addons;
  }
  if (!job.modifyRun && !documents.release) {
    Print(L"No update found !!!");
    return ResultOf(ExitCode::NoRelease);
  }
  return std::nullopt;
}

// The documents a "get" step stored; a result when the run ends here.
std::optional<int> ReadStoredDocuments(const ReleaseJob& job, Documents& documents) {
  if (!job.modifyRun) {
    const std::optional<JsonValue> stored = LoadDocument(job.updateJson);
    if (stored) documents.release = ReadRelease(*stored);
    if (!documents.release) {
      Print(L"No pending update found!");
      return ResultOf(ExitCode::NoDocument);
    }
  }
  if (job.installRun || (job.modifyRun && !job.addList.empty())) {
    documents.addons = LoadDocument(job.addonsJson);
    if (!documents.addons && job.modifyRun) {
      Print(L"No addons found!");
      return ResultOf(ExitCode::NoDocument);
    }
  }
  return std::nullopt;
}

std::optional<int> GetDocuments(const RunSettings& run, const ReleaseJob& job, Documents& documents) {
  return job.fresh ? AskServer(run, job, documents) : ReadStoredDocuments(job, documents);
}

// The release's signature and paths; a result when the run ends here.
std::optional<int> VerifyDocuments(const Documents& documents) {
  if (!documents.release || ReleaseAcceptable(*documents.release)) return std::nullopt;
  Print(L"INVALID Update SIGNATURE in update.json!!!");
  return ResultOf(ExitCode::BadSignature);
}

// The platform's service and driver, stopped for an apply with "/restart". The service is
// started again when this goes, on every way out of the work, also when the apply installed
// nothing or failed: the platform must not be left without its service.
struct StoppedService {
  std::wstring drvCtl;  // empty: nothing was stopped

  StoppedService() = default;
  explicit StoppedService(std::wstring program) : drvCtl(std::move(program)) {}
  StoppedService(const StoppedService&) = delete;
  StoppedService& operator=(const StoppedService&) = delete;
  ~StoppedService() {
    if (drvCtl.empty()) return;
    Sleep(1000);
    RunElevated(drvCtl, L"start ClstSvc");
  }
};

StoppedService StopServiceForApply(const RunSettings& run, const ReleaseJob& job) {
  if (!IsApplyStep(job.step) || !run.options.restart) return StoppedService();
  const std::wstring drvCtl = run.programFolder + L"\\DrvCtl.exe";
  RunElevated(drvCtl, L"scandll_silent");
  RunElevated(drvCtl, L"stop ClstSvc");
  RunElevated(drvCtl, L"stop ClstDrv");
  Sleep(3000);
  RunElevated(drvCtl, L"stop ClstDrv");
  return StoppedService(drvCtl);
}

// False, with its line printed, when this run may not go on: it then reads and changes
// nothing of the platform.
bool RunLockTaken(const HeldRunLock& lock) {
  switch (lock.state) {
    case RunLockState::Taken:
      return true;
    case RunLockState::Busy:
      Print(L"Another update is still running - nothing was changed, try again later");
      return false;
    case RunLockState::Refused:
      break;
  }
  Print(L"Failed to take the update lock - nothing was changed");
  return false;
}

// An apply that an earlier run left unfinished is undone before anything is compared with the
// installed files; false when it could not be.
bool RecoverEarlierApply(const RunSettings& run, const ReleaseJob& job) {
  if (job.step == L"get") return true;
  std::wstring keptAs;
  switch (RecoverInterruptedApply(run.installFolder, &keptAs)) {
    case Recovery::Nothing:
      return true;
    case Recovery::Restored:
      Print(L"Restored the previous files of an unfinished update");
      return true;
    case Recovery::SetAside:
      // Nothing was moved back; the scan that follows compares every file afresh.
      Print(JournalSetAsideText(keptAs));
      return true;
    case Recovery::Failed:
      break;
  }
  Print(L"Failed to restore the previous files of an unfinished update");
  return false;
}

struct ReleaseWork {
  int result = 0;
  bool applied = false;  // the apply ran: its result of 0 or less ends the run
};

// Scan and download (RunReleaseStep), then at the apply step staging and install (ApplyFiles).
ReleaseWork RunReleaseWork(const RunSettings& run, const ReleaseJob& job, Documents& documents) {
  if (job.step == L"get" || job.modifyRun) return {};
  if (!documents.release) return {ResultOf(ExitCode::FilesNotSecured), false};
  const int result = RunReleaseStep(documents.release, job.step, run.tempFolder, run.installFolder, run.options.scope);
  if (result < 0 || !IsApplyStep(job.step)) return {result, false};
  return {ApplyFiles(run.installFolder, run.tempFolder, documents.release->files), true};
}

AddonWorkResult RunAddons(const RunSettings& run, const ReleaseJob& job, const Documents& documents, int result) {
  AddonWorkInput input;
  input.installRun = job.installRun;
  input.modifyRun = job.modifyRun;
  input.step = job.step;
  input.addList = job.addList;
  input.removeList = job.removeList;
  input.document = documents.addons;
  input.release = documents.release ? &*documents.release : nullptr;
  return RunAddonWork(run, input, result);
}

void OpenAgent(const RunSettings& run) {
  const std::wstring& open = run.options.open;
  if (!open.empty()) RunElevated(run.programFolder + L"\\portal.exe", QuoteArgument(L"open_agent:" + open));
}

// Stores a document for the next step without following a link at its name: the bytes go
// into a new file beside it, which is then renamed over whatever is there (a link is replaced,
// never written through). Its outcome is not examined, as with every stored document.
void StoreDocument(const std::wstring& path, const std::string& bytes) {
  const std::wstring beside = path + L".new";
  DeleteFileW(beside.c_str());  // left by a run that ended halfway; a link goes as the link
  const UniqueHandle file = FileHandle(CreateFileW(beside.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return;
  DWORD written = 0;
  if (WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size() && RenameByHandle(file.Get(), path, true)) {
    return;
  }
  FILE_DISPOSITION_INFO disposition = {TRUE};
  SetFileInformationByHandle(file.Get(), FileDispositionInfo, &disposition, sizeof disposition);
}

// After a run that did not fail: the documents are kept for the next step, or deleted once
// they are used up.
void StoreOrDeleteDocuments(const ReleaseJob& job, const Documents& documents, const AddonWorkResult& work, int result) {
  if (!job.modifyRun) {
    if (IsApplyStep(job.step) || (result == 0 && job.step != L"get")) {
      DeleteFileW(job.updateJson.c_str());
    } else if (job.fresh && documents.release) {
      StoreDocument(job.updateJson, AsciiBytes(WriteRelease(*documents.release)));
    }
  }
  if (job.addonRun && work.addonsJson) {
    if (IsApplyStep(job.step)) {
      DeleteFileW(job.addonsJson.c_str());
    } else if (job.fresh) {
      StoreDocument(job.addonsJson, *work.addonsJson);
    }
  }
}

}  // namespace

// The stages in order: the documents, their check, the machine-wide lock, then (with the
// service stopped for an apply with "/restart", and started again on every way out) the
// undoing of an unfinished earlier apply, the release's scan, download, staging and install,
// the addon work; last the agent opened and the documents kept or deleted.
int RunReleaseOperation(const RunSettings& run) {
  const ReleaseJob job = ReadReleaseJob(run);
  Documents documents;
  if (const std::optional<int> ended = GetDocuments(run, job, documents)) return *ended;
  if (const std::optional<int> ended = VerifyDocuments(documents)) return *ended;
  // Taken once the documents are had and checked: asking the server and reading the stored
  // documents touch nothing of the platform, and a run that ends there need not wait. Every
  // stage from here on reads or changes the platform's folder, or the documents and downloads
  // an apply works from: a "get" step too, whose addon document is read against the installed
  // files and whose documents the next steps use. Held to the end of the run, after the
  // service is started again and the documents are kept.
  const HeldRunLock lock = TakeRunLock(kRunLockName, RunLockFilePath(), RunLockWaitMs());
  if (!RunLockTaken(lock)) return ResultOf(ExitCode::RunLockNotTaken);
  int result = 0;
  AddonWorkResult work;
  {
    const StoppedService service = StopServiceForApply(run, job);
    if (!RecoverEarlierApply(run, job)) return ResultOf(ExitCode::ApplyFailed);
    const ReleaseWork release = RunReleaseWork(run, job, documents);
    // An apply that installed nothing or failed ends the run: no addon work, and the
    // documents stay for another try.
    if (release.applied && release.result <= 0) return release.result;
    result = release.result;
    work = RunAddons(run, job, documents, result);
    result = work.result;
    if (work.endRun) return result;
  }
  OpenAgent(run);
  if (result >= 0) StoreOrDeleteDocuments(job, documents, work, result);
  return result;
}

}  // namespace freshen
