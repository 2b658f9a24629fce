/*
 * Runs the addon items of one utility run. RunAddonWork reads the addon list for the detected
 * platform words and rejects it when any addon with files is unconfined or badly signed. It then
 * hands each add item to AddItem (download, then install or update, then record) and each remove
 * item to RemoveItem. One AddonRun carries the result from item to item, and its endRun flag, set
 * only by a failed apply, stops every item after it. A modify run keeps failure results; other
 * runs turn them into 0.
 */
#include "updater/addons/addon_work.h"

#include <windows.h>

#include <algorithm>

#include "updater/addons/addon_install.h"
#include "updater/addons/addon_paths.h"
#include "updater/addons/addon_platform.h"
#include "updater/crypto/signature.h"
#include "updater/documents/addon_documents.h"
#include "updater/exit_code.h"
#include "updater/staging/apply_journal.h"
#include "updater/system/console.h"
#include "updater/system/folder_tree.h"
#include "updater/system/native_file.h"

namespace freshen {
namespace {

// Only an empty step or "apply" installs; "scan" and "prepare" stop after the download.
bool StepInstalls(const std::wstring& step) { return step.empty() || step == L"apply"; }

bool Contains(const std::vector<std::wstring>& list, const std::wstring& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Every addon that has files must carry a valid signature over them and name only paths that
// stay in their folders (the signature does not cover the paths an addon is installed to).
bool CheckAddonMap(const AddonMap& map) {
  for (const auto& [key, addon] : map) {
    // An addon without files has nothing to sign, so it is neither verified nor path-checked.
    if (addon.files.empty()) continue;
    if (!IsConfinedAddon(addon) || !VerifyFilesSignature(addon)) return false;
  }
  return true;
}

// result starts as the run's result so far and is overwritten by each item in turn; endRun stops
// the remaining items.
struct AddonRun {
  const RunSettings& run;
  const AddonWorkInput& input;
  AddonFolders folders;
  int result;
  bool endRun = false;
};

void AddItem(AddonRun& work, AddonMap& map, const std::wstring& item) {
  const bool modify = work.input.modifyRun;
  // Map keys are looked up in lower case; an unsafe id is reported as not found without any
  // lookup.
  const auto found = IsSafeAddonId(item) ? map.find(LowerAscii(item)) : map.end();
  if (found == map.end()) {
    Print(L"Addon Not Found");
    work.result = modify ? ResultOf(ExitCode::AddonNotFound) : 0;
    return;
  }
  SAddon& addon = found->second;
  Print(L"Downloading addon " + item);
  work.result = DownloadAddon(addon, work.input.step, work.folders.tempFolder);
  if (work.result < 0) {
    if (!modify) work.result = 0;
    return;
  }
  if (!StepInstalls(work.input.step)) return;
  const std::optional<SAddon> installed = LoadInstalledAddon(work.folders.installFolder, item);
  int rc = 0;
  // A record with an empty installPath is treated as not installed: the addon is installed afresh,
  // with that record's createdUninstallKey passed as the earlier entry.
  if (installed && !installed->installPath.empty()) {
    Print(L"Updating addon " + item);
    rc = UpdateAddon(addon, *installed, work.folders);
  } else {
    Print(L"Installing addon " + item);
    rc = InstallAddon(addon, work.folders, installed ? installed->createdUninstallKey : std::wstring());
  }
  if (rc == ResultOf(ExitCode::ApplyFailed)) {
    // Every file is as it was (or the next run puts it back): like a failed release apply this
    // ends the run, in every operation, and the documents stay for another try.
    work.result = rc;
    work.endRun = true;
    return;
  }
  if (rc >= 0) {
    // The record is written and the download folder deleted only on success, so a failed item
    // keeps its downloads for the next run.
    StoreFile(AddonRecordPath(work.folders.installFolder, addon.id), JsonFileText(AddonRecord(addon)));
    DeleteTree(work.folders.tempFolder + L"\\", addon.id + L"\\", true);
  }
  // A negative install result becomes 0 outside a modify run and stays as it is in a modify run;
  // success results pass through either way.
  work.result = rc >= 0 || modify ? rc : 0;
}

void RemoveItem(AddonRun& work, const std::wstring& item) {
  const bool modify = work.input.modifyRun;
  const std::optional<SAddon> record = LoadInstalledAddon(work.folders.installFolder, item);
  if (!record) {
    work.result = modify ? ResultOf(ExitCode::AddonNotFound) : 0;
    return;
  }
  if (work.result < 0) {
    if (!modify) work.result = 0;
    return;
  }
  if (!StepInstalls(work.input.step)) return;
  Print(L"Removing addon " + item);
  work.result = UninstallAddon(*record, work.folders.installFolder);
  if (work.result < 0) {
    if (!modify) work.result = 0;
  } else {
    // The record is deleted only after a successful uninstall, so a failed removal can be tried
    // again.
    DeleteFileW(AddonRecordPath(work.folders.installFolder, record->id).c_str());
  }
}

}  // namespace

AddonWorkResult RunAddonWork(const RunSettings& run, const AddonWorkInput& input, int result) {
  AddonWorkResult outcome;
  AddonRun work{run, input, {run.tempFolder, run.installFolder, run.secureFolder}, result};
  std::optional<AddonMap> map;
  if (input.document) {
    const PlatformWords words =
        DetectPlatformWords(run.installFolder, run.options.agentArch, run.options.framework, input.release);
    // Each addon's variant is chosen by these three words; no list means nothing matched or the
    // document could not be read.
    map = ReadAddonList(*input.document, words.coreArch, words.agentArch, words.framework);
    if (!map) {
      Print(L"No addons found!");
      if (input.modifyRun) {
        outcome.result = ResultOf(ExitCode::NoDocument);
        outcome.endRun = true;
        return outcome;
      }
    } else if (!CheckAddonMap(*map)) {
      // Dropping the map means no item is added and no addons.json text is returned, while a
      // non-modify run still goes on to its remove list.
      map.reset();
      Print(L"INVALID addons.json SIGNATURE !!!");
      if (input.modifyRun) {
        outcome.result = ResultOf(ExitCode::BadSignature);
        outcome.endRun = true;
        return outcome;
      }
    }
  }
  // "get" only refreshes the document: no item is added or removed, yet addonsJson is still
  // returned when there is a map.
  if (input.step != L"get") {
    if (map) {
      std::vector<std::wstring> addList = input.addList;
      if (input.installRun) {
        for (const auto& [key, addon] : *map) {
          // An install run adds each default addon unless the remove list names it or the add list
          // already has it.
          if (addon.isDefault && !Contains(input.removeList, key) && !Contains(addList, key)) addList.push_back(key);
        }
      }
      for (const std::wstring& item : addList) {
        AddItem(work, *map, item);
        if (work.endRun) break;
      }
    }
    if (!work.endRun) {
      // Removals read installed records, not the map, so they run even when the addon list was
      // missing or rejected.
      for (const std::wstring& item : input.removeList) RemoveItem(work, item);
    }
  }
  outcome.result = work.result;
  outcome.endRun = work.endRun;
  if (map) outcome.addonsJson = WriteAddonList(*map);
  return outcome;
}

}  // namespace freshen
