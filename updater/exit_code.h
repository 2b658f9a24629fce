#pragma once
// Freshen.exe's failure codes. A run's result value is one signed number: 0 or more reports
// success (for the release steps, a number of files), a negative one is one of these. The
// numbers are what callers of the utility see and script against: they never change.

namespace freshen {

enum class ExitCode : int {
  // Done; for the steps that count files, none needed anything.
  Success = 0,
  // No operation word matched or too few arguments (the usage is printed), an operation
  // refused under the SYSTEM account, a "download" without a usable file name, or a release
  // query with neither a channel nor a version.
  Usage = -1,
  // The server answered, but with no release in its answer.
  NoRelease = -2,
  // A later step found no usable stored document: update.json, or in a modify run
  // addons.json or its addon list.
  NoDocument = -3,
  // A fetch failed: "download", "print", a file download, or the server query of a "get" step.
  FetchFailed = -4,
  // A signature did not verify: the release's, an addon's (modify run) or a setup program's.
  BadSignature = -6,
  // A downloaded file's hash differs from its document's, or its path would leave its folder.
  BadDownload = -7,
  // "run_setup": the command shell that runs the checked setup copy did not start.
  StartFailed = -8,
  // An apply could not install every file and was undone (or is left for the next run to
  // undo): no installed file is changed.
  ApplyFailed = -9,
  // What was to be installed or run could not be had safely: the setup copy could not be made
  // in the secure folder, the release is missing or lists no files, or a staged copy failed
  // its second check.
  FilesNotSecured = -10,
  // An addon named in the add list is not in the addon map, or one in the remove list is not
  // installed.
  AddonNotFound = -11,
  // The addon has no files for this platform.
  AddonNotForPlatform = -12,
  // A file addon without the folder it installs into.
  AddonNoInstallPath = -13,
  // An installer addon: staging failed, its installer or uninstaller did not start, or its
  // uninstall entry is missing after installing or still there after uninstalling.
  AddonInstallerFailed = -14,
  // A recorded file of an addon could not be deleted and is still there.
  AddonFileNotDeleted = -15,
  // Another run held the machine-wide lock for the whole wait, or the lock could not be
  // made or opened: this run read and changed nothing of the platform.
  RunLockNotTaken = -16,
};

// The code as the run's result value.
constexpr int ResultOf(ExitCode code) { return static_cast<int>(code); }

}  // namespace freshen
