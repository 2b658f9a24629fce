#pragma once
// Helpers of the release-run tests: publishing a prepared server answer under a test's own
// software name, the query paths the test server received, and file facts.

#include <map>
#include <string>
#include <vector>

namespace release_testing {

// BUILD\tests\updater-releases: the answers make-releases.sh published.
std::wstring AnswersFolder();
// Makes the test server answer a query of the software with the prepared answer NAME.json
// (selector "channel-stable", "version-1.2.3-4", "addons", ...; any action).
bool Publish(const std::wstring& software, const std::wstring& answer, const std::wstring& selector = L"channel-stable");
bool PublishBytes(const std::wstring& software, const std::string& bytes, const std::wstring& selector = L"channel-stable");
// The query paths the server received for the software, oldest first, as the bytes arrived.
std::vector<std::string> QueriesOf(const std::wstring& software);

// The bytes the server serves of a published release file (releases\NAME\PATH).
std::string ReleaseFile(const std::wstring& release, const std::wstring& path);
bool Exists(const std::wstring& path);
// Last write time, for files that must stay untouched.
unsigned long long WriteTime(const std::wstring& path);
// Every file and folder below a folder, by relative path, with the file's bytes (a folder's
// path ends with a backslash): what a run must leave exactly as it was.
std::map<std::wstring, std::string> Tree(const std::wstring& folder);
// Lines of a text, split at "\n" with a "\r" before it dropped.
std::vector<std::string> Lines(const std::string& text);
std::string Narrow(const std::wstring& text);

// Release runs leave staged files in the secure folder (the utility's own new copy stays
// there); the test programs remove it when they end, so that tests of the secure folder that
// run later (under the same ctest lock "secure_folder") find none.
void RemoveSecureFolderAtExit();

}  // namespace release_testing
