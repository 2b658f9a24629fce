/*
 * Converts the build tree's Linux paths into the Windows paths Wine uses, builds the byte patterns
 * and console transcripts that tests compare against, runs a child process while gathering its
 * output, and reads a release object's file list. RunCaptured is the only part with state. It owns
 * the pipe ends and the process handles, and a reader thread fills its result while the calling
 * thread waits for the child.
 */
#include "tests/updater/freshen_test_support.h"

#include <windows.h>

#include <thread>

#include "updater/system/owner.h"

namespace freshen_testing {

std::wstring WindowsPathOf(const std::string& linuxPath) {
  std::wstring path = L"Z:";
  // Each byte is widened on its own, going through unsigned char so that bytes above 127 do not
  // sign-extend; "/home/b" becomes "Z:\home\b", and a non-ASCII UTF-8 path gives one wide
  // character per byte.
  for (char c : linuxPath) path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return path;
}

std::wstring BuildFolder() { return WindowsPathOf(TEST_BINARY_DIR); }
std::wstring ServerRoot() { return BuildFolder() + L"\\updateserver\\www"; }
std::wstring SignedFolder() { return BuildFolder() + L"\\tests\\updater-signed"; }
std::wstring FreshenExe() { return BuildFolder() + L"\\bin\\Freshen.exe"; }

std::string PatternBytes(size_t size) {
  std::string bytes(size, '\0');
  // For example, byte 250 is 250, byte 251 wraps to 0 and byte 252 is 1.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

RunResult RunCaptured(const std::wstring& commandLine, unsigned long timeoutMs, const std::wstring& workingFolder) {
  RunResult result;
  // The pipes are created inheritable so the child can receive its ends through STARTUPINFO.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  freshen::UniqueHandle readEnd, writeEnd, inputRead, inputWrite;
  if (!CreatePipe(readEnd.Put(), writeEnd.Put(), &inherit, 0)) return result;
  if (!CreatePipe(inputRead.Put(), inputWrite.Put(), &inherit, 0)) return result;
  // Only the child's two ends stay inheritable, so the child never holds the parent's read end or
  // the write end of its own standard input.
  SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(inputWrite.Get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inputRead.Get();
  si.hStdOutput = writeEnd.Get();
  // Standard output and standard error share one pipe, so their text interleaves in the order it
  // was written.
  si.hStdError = writeEnd.Get();
  PROCESS_INFORMATION pi = {};
  // CreateProcessW may write into its command-line buffer, so it gets a modifiable copy.
  std::wstring line = commandLine;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      workingFolder.empty() ? nullptr : workingFolder.c_str(), &si, &pi)) {
    return result;
  }
  freshen::UniqueHandle process(pi.hProcess), thread(pi.hThread);
  // The parent's copy of the write end must be closed; otherwise ReadFile never reaches
  // end-of-pipe after the child exits and the reader thread blocks forever.
  writeEnd.Reset();
  inputRead.Reset();
  // Draining the pipe while the main thread waits keeps the child from stalling on a full pipe
  // buffer.
  std::thread reader([&] {
    char chunk[65536];
    DWORD read = 0;
    while (ReadFile(readEnd.Get(), chunk, sizeof chunk, &read, nullptr) && read > 0) result.output.append(chunk, read);
  });
  const bool ended = WaitForSingleObject(process.Get(), timeoutMs) == WAIT_OBJECT_0;
  // Terminating the child on timeout closes its end of the pipe, so the join below can return.
  if (!ended) TerminateProcess(process.Get(), 1);
  reader.join();
  DWORD code = 0;
  GetExitCodeProcess(process.Get(), &code);
  result.exitCode = ended ? static_cast<long>(code) : -1000;
  return result;
}

std::string AddonDownloadOutput(const std::string& id, const std::vector<std::string>& files) {
  std::string output = "Downloading addon " + id + "\r\nDownloading\r\n";
  for (const std::string& file : files) output += "\tDownloading: " + file + " ... done\r\n";
  return output + "Installing addon " + id + "\r\n";
}

std::string AddonUpdateDownloadOutput(const std::string& id, const std::vector<std::string>& files) {
  std::string output = AddonDownloadOutput(id, files);
  // Everything up to the last "Installing addon " is kept. For id "a" and files {"x"}, the result
  // ends "\tDownloading: x ... done\r\nUpdating addon a\r\n".
  return output.substr(0, output.rfind("Installing addon ")) + "Updating addon " + id + "\r\n";
}

std::string FileAddonOutput(const std::string& id, const std::vector<std::string>& files) {
  std::string output = AddonDownloadOutput(id, files) + "Applying updates\r\n";
  for (const std::string& file : files) output += "\tInstalling: " + file + " ... done\r\n";
  return output;
}

freshen::SFileMap FilesOf(const freshen::JsonValue& release) {
  freshen::SFileMap files;
  const freshen::JsonValue* list = release.Member(L"files");
  // With no "files" member, or when Items() yields nothing, the map comes back empty.
  if (!list || !list->Items()) return files;
  for (const freshen::JsonValue& item : *list->Items()) {
    // Elements that are not objects are skipped, and missing members leave that field at its
    // default.
    if (!item.Is(freshen::JsonKind::Object)) continue;
    freshen::SFile file;
    if (const auto* v = item.Member(L"path")) file.path = v->String();
    if (const auto* v = item.Member(L"hash")) file.hash = v->String();
    if (const auto* v = item.Member(L"url")) file.url = v->String();
    // The map is keyed by path, so a later element with the same path overwrites an earlier one.
    files[file.path] = file;
  }
  return files;
}

}  // namespace freshen_testing
