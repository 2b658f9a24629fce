#pragma once
// A scratch folder of one test, removed with everything in it when the test ends.

#include <optional>
#include <string>

namespace testing_support {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::wstring& Path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const;

 private:
  std::wstring path_;
};

// A name no other test run uses at the same time (process id and a counter).
std::wstring UniqueName(const std::wstring& stem);
// Removes a file, or a folder with everything in it (read-only files too).
bool RemoveTree(const std::wstring& path);
// The file's bytes; nothing when it cannot be opened.
std::optional<std::string> ReadFileBytes(const std::wstring& path);
// The file's bytes; empty when it cannot be opened.
std::string ReadBytes(const std::wstring& path);
bool WriteBytes(const std::wstring& path, const std::string& bytes);
// Runs a command line and waits; returns the exit code, or -1 when it did not start.
long RunAndWait(const std::wstring& commandLine, unsigned long timeoutMs = 60000);
// The folder of the running test program (the build tree's tests folder).
std::wstring TestProgramFolder();

}  // namespace testing_support
