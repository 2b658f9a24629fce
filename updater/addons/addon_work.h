#pragma once
// The addon part of a release or addon run: building and checking the addon map, the add list
// (with the default addons of an "install" run) and the remove list.

#include <optional>
#include <string>
#include <vector>

#include "updater/command/utility_run.h"
#include "updater/documents/json.h"
#include "updater/documents/release_records.h"

namespace freshen {

struct AddonWorkInput {
  bool installRun = false;  // "install"
  bool modifyRun = false;   // "modify"
  std::wstring step;        // the /step: word
  std::vector<std::wstring> addList;
  std::vector<std::wstring> removeList;
  // The addon document: the answer's "addons" object in a fresh run, addons.json otherwise.
  std::optional<JsonValue> document;
  // The run's release, when it has one: its agent_arch and framework fill in undetected words.
  const SRelease* release = nullptr;
};

struct AddonWorkResult {
  int result = 0;
  // A modify run that ended before any item (no addon list, a bad addon signature), or any run
  // whose addon apply failed and was undone (result -9): the run ends with the result.
  bool endRun = false;
  // The text of addons.json when the run has an addon map (stored or deleted by the caller).
  std::optional<std::string> addonsJson;
};

// Steps of the addon work of one run, given the result value so far.
AddonWorkResult RunAddonWork(const RunSettings& run, const AddonWorkInput& input, int result);

}  // namespace freshen
