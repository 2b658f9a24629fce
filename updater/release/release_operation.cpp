#include "updater/release/release_operation.h"

#include <windows.h>
#include <shellapi.h>

#include <optional>

#include "updater/addons/addon_work.h"
#include "updater/crypto/signature.h"
#include "updater/documents/confined_path.h"
#include "updater/documents/json.h"
#include "updater/documents/release_document.h"
#include "updater/release/scan.h"
#include "updater/staging/staging.h"
#include "updater/system/console.h"
#include "updater/system/native_file.h"
#include "updater/system/owner.h"
#include "updater/system/system_info.h"
#include "updater/transfer/http.h"

namespace freshen {
namespace {

constexpr int kResultReleaseMissing = -10;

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

void RunElevated(const std::wstring& program, const std::wstring& arguments) {
  Print(L"DrvCtl.exe " + arguments);
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = L"runas";
  info.lpFile = program.c_str();
  info.lpParameters = arguments.c_str();
  info.nShow = SW_HIDE;
  if (!ShellExecuteExW(&info)) return;
  UniqueHandle process(info.hProcess);
  if (process) WaitForSingleObject(process.Get(), INFINITE);
}

int RunReleaseOperation(const RunSettings& run) {
  const std::wstring& operation = run.args[0];
  const bool modifyRun = operation == L"modify";
  const bool installRun = operation == L"install";
  const bool addonRun = modifyRun || installRun;
  const std::wstring software = modifyRun ? L"cloister-addons" : run.args[1];
  const std::vector<std::wstring> addList = SplitCommaList(GetOption(run.args, L"add"));
  const std::vector<std::wstring> removeList = SplitCommaList(GetOption(run.args, L"remove"));
  const std::wstring step = GetOption(run.args, L"step");
  const bool fresh = step.empty() || step == L"get";
  const std::wstring updateJson = run.tempFolder + L"\\update.json";
  const std::wstring addonsJson = run.tempFolder + L"\\addons.json";

  Documents documents;
  if (fresh) {
    QueryInput query;
    query.software = software;
    query.action = operation;
    query.channel = GetOption(run.args, L"channel");
    if (query.channel.empty()) query.channel = GetOption(run.args, L"release");
    query.version = GetOption(run.args, L"version");
    query.update = GetOption(run.args, L"update");
    if (!modifyRun && query.channel.empty() && query.version.empty()) return kResultUsage;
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
      if (step == L"get") return kResultFetchFailed;
    } else {
      const std::optional<JsonValue> answer = ParseJson(*body);
      if (answer && answer->Is(JsonKind::Object)) {
        if (!modifyRun) {
          const bool byVersion = !query.version.empty() && query.channel.empty();
          if (const JsonValue* object = answer->Member(byVersion ? L"update" : L"release")) {
            documents.release = ReadRelease(*object);
          }
        }
        const JsonValue* addons = answer->Member(L"addons");
        if (addonRun && addons && addons->Is(JsonKind::Object)) documents.addons = *addons;
      }
      if (!modifyRun && !documents.release) {
        Print(L"No update found !!!");
        return kResultNoRelease;
      }
    }
  } else {
    if (!modifyRun) {
      const std::optional<JsonValue> stored = LoadDocument(updateJson);
      if (stored) documents.release = ReadRelease(*stored);
      if (!documents.release) {
        Print(L"No pending update found!");
        return kResultNoPending;
      }
    }
    if (installRun || (modifyRun && !addList.empty())) {
      documents.addons = LoadDocument(addonsJson);
      if (!documents.addons && modifyRun) {
        Print(L"No addons found!");
        return kResultNoPending;
      }
    }
  }

  if (documents.release && !ReleaseAcceptable(*documents.release)) {
    Print(L"INVALID Update SIGNATURE in update.json!!!");
    return kResultBadSignature;
  }

  const std::wstring drvCtl = run.programFolder + L"\\DrvCtl.exe";
  const bool stopped = IsApplyStep(step) && HasFlag(run.args, L"restart");
  if (stopped) {
    RunElevated(drvCtl, L"scandll_silent");
    RunElevated(drvCtl, L"stop ClstSvc");
    RunElevated(drvCtl, L"stop ClstDrv");
    Sleep(3000);
    RunElevated(drvCtl, L"stop ClstDrv");
  }
  // A stopped service is started again on every way out, also when the apply installed
  // nothing or failed: the platform must not be left without its service.
  const auto startService = [&] {
    if (!stopped) return;
    Sleep(1000);
    RunElevated(drvCtl, L"start ClstSvc");
  };

  int result = 0;
  if (step != L"get" && !modifyRun) {
    result = documents.release ? RunReleaseStep(documents.release, step, run.tempFolder, run.installFolder,
                                                GetOption(run.args, L"scope"))
                               : kResultReleaseMissing;
    if (result >= 0 && IsApplyStep(step)) {
      result = ApplyFiles(run.installFolder, run.tempFolder, documents.release->files);
      if (result <= 0) {
        startService();
        return result;
      }
    }
  }

  AddonWorkInput input;
  input.installRun = installRun;
  input.modifyRun = modifyRun;
  input.step = step;
  input.addList = addList;
  input.removeList = removeList;
  input.document = documents.addons;
  input.release = documents.release ? &*documents.release : nullptr;
  const AddonWorkResult work = RunAddonWork(run, input, result);
  result = work.result;
  if (work.endRun) {
    startService();
    return result;
  }

  startService();
  const std::wstring open = GetOption(run.args, L"open");
  if (!open.empty()) RunElevated(run.programFolder + L"\\portal.exe", QuoteArgument(L"open_agent:" + open));

  if (result >= 0) {
    if (!modifyRun) {
      if (IsApplyStep(step) || (result == 0 && step != L"get")) {
        DeleteFileW(updateJson.c_str());
      } else if (fresh && documents.release) {
        StoreFile(updateJson, AsciiBytes(WriteRelease(*documents.release)));
      }
    }
    if (addonRun && work.addonsJson) {
      if (IsApplyStep(step)) {
        DeleteFileW(addonsJson.c_str());
      } else if (fresh) {
        StoreFile(addonsJson, *work.addonsJson);
      }
    }
  }
  return result;
}

}  // namespace freshen
