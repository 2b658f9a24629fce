#pragma once
// Helpers of the update utility's tests: the build tree's folders as Windows paths, the test
// update server's files, and running Freshen.exe with its output captured.

#include <string>
#include <vector>

#include "updater/documents/json.h"
#include "updater/documents/release_records.h"

namespace freshen_testing {

// A Linux path of the build machine as Wine sees it (drive Z: is the root).
std::wstring WindowsPathOf(const std::string& linuxPath);
std::wstring BuildFolder();
// What the test update server serves at https://localhost/NAME is ServerRoot()\NAME.
std::wstring ServerRoot();
// Documents and files signed at build time with the test keys (make-signed.sh).
std::wstring SignedFolder();
std::wstring FreshenExe();

// What the server's /bytes/N sends: byte i is i % 251.
std::string PatternBytes(size_t size);

struct RunResult {
  long exitCode = -1000;  // -1000: it did not start or did not end in time
  std::string output;     // standard output and standard error
};
// Runs a command line with its standard streams on pipes and waits for it; in workingFolder
// when one is given, else in the test's own.
RunResult RunCaptured(const std::wstring& commandLine, unsigned long timeoutMs = 60000,
                      const std::wstring& workingFolder = {});

// What the utility prints for one addon it adds: the addon's files downloaded one by one (as
// the addon document lists them), then "Installing addon ID": all that an installer addon prints.
std::string AddonDownloadOutput(const std::string& id, const std::vector<std::string>& files);
// The same for an addon that replaces its installed version: "Updating addon ID" at the end.
std::string AddonUpdateDownloadOutput(const std::string& id, const std::vector<std::string>& files);
// The same for a file addon, followed by its files installed one by one.
std::string FileAddonOutput(const std::string& id, const std::vector<std::string>& files);

// The file list of a release object as the utility reads it (later element wins per path).
freshen::SFileMap FilesOf(const freshen::JsonValue& release);

}  // namespace freshen_testing
