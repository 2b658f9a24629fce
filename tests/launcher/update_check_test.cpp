// One look for a new version against the test update server, with the documents the tests
// signed: what is offered is downloaded, checked and held; every refusal is one log line and
// leaves nothing behind.

#include <gtest/gtest.h>

#include <windows.h>

#include "launcher/update/held_setup.h"
#include "launcher/update/release_document.h"
#include "launcher/update/update_check.h"
#include "launcher/update/update_crypto.h"
#include "shared/files.h"
#include "shared/log.h"
#include "shared/own_key.h"
#include "shared/paths.h"
#include "shared/text.h"
#include "tests/support/scratch.h"
#include "launcher_update_settings.h"  // the test key's public half, as the build made it
#include "velmora_version.h"

using namespace launcher;  // the launcher's code under test
using namespace shared;
using testing_support::ScratchFolder;

namespace {

// Turns a Linux path into the path Wine gives it: the Linux root is drive Z:, and slashes become
// backslashes. For example, "/tmp/x" becomes "Z:\tmp\x".
std::wstring WinePath(const std::string& linuxPath) {
  std::wstring path = L"Z:" + Utf8ToWide(linuxPath);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

// The served case documents on disk, below the build's binary folder; tests read from here the
// bytes the server sends.
std::wstring CasesFolder() { return WinePath(TEST_BINARY_DIR "/updateserver/www/launcher-cases"); }

// The source for one check: the document's address, the public key its signature is checked
// against, the running product version that an offer must exceed, and the folder where downloads
// go.
UpdateSource SourceFor(const std::wstring& url, const std::wstring& downloads) {
  UpdateSource source;
  source.documentUrl = url;
  source.publicKey = &kReleasePublicKey;
  source.runningVersion = WideToUtf8(kProductVersion);
  source.downloadFolder = downloads;
  return source;
}

std::wstring CaseUrl(const std::string& name) {
  return L"https://localhost/launcher-cases/" + Utf8ToWide(name) + L".json";
}

// The folders and files below `folder`, counted.
int EntriesBelow(const std::wstring& folder) {
  // Counts recursively: each folder counts once itself, plus everything inside it. A folder that
  // cannot be listed, or does not exist, gives 0.
  int count = 0;
  WIN32_FIND_DATAW found = {};
  HANDLE find = FindFirstFileW(JoinPath(folder, L"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    const std::wstring name = found.cFileName;
    // The "." and ".." entries name this folder and its parent, and recursing into them would
    // never end.
    if (name == L"." || name == L"..") continue;
    ++count;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) count += EntriesBelow(JoinPath(folder, name));
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return count;
}

// The log's length now, in wide characters as read; it is the point from which LogSince reads.
size_t LogSize() { return ReadTextFile(LogFilePath()).size(); }
// This process's log lines written after `from` (other test programs share the log).
std::wstring LogSince(size_t from) {
  // substr throws std::out_of_range if the log has become shorter than `from`.
  const std::wstring text = ReadTextFile(LogFilePath()).substr(from);
  // Each line of this process carries its id in brackets, e.g. "[1234] ".
  const std::wstring tag = L"[" + std::to_wstring(GetCurrentProcessId()) + L"] ";
  std::wstring own;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find(L'\n', begin);
    if (end == std::wstring::npos) end = text.size();
    // Each kept line keeps its own newline. A last line without one is taken up to the end of the
    // text.
    const std::wstring line = text.substr(begin, end + 1 - begin);
    if (line.find(tag) != std::wstring::npos) own += line;
    begin = end + 1;
  }
  return own;
}

// The "good" case offers version 99.0.0 with notes read as UTF-8. Its setup is downloaded into a
// folder of its own inside the download folder, and must match the served file byte for byte.
TEST(UpdateCheck, OffersTheNewerSignedVersionAndHoldsItsSetup) {
  ScratchFolder downloads;
  HeldSetup setup;
  const size_t logFrom = LogSize();
  const UpdateCheckResult result =
      CheckForUpdate(SourceFor(CaseUrl("good"), downloads.Path()), UtcClockSeconds(), "", &setup);
  ASSERT_TRUE(result.ready) << WideToUtf8(result.logLine);
  EXPECT_EQ(setup.version, L"99.0.0");
  EXPECT_NE(setup.notes.find(L"Faster starts."), std::wstring::npos);
  EXPECT_NE(setup.notes.find(L"\u00e9t\u00e9"), std::wstring::npos) << "the notes are read as UTF-8";
  EXPECT_EQ(ParentFolder(setup.folder), downloads.Path());
  EXPECT_EQ(FileNameOf(setup.path), kHeldSetupFileName);
  const std::string expected = testing_support::ReadBytes(JoinPath(CasesFolder(), L"files\\VelmoraDodududi-Setup.exe"));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(testing_support::ReadBytes(setup.path), expected);
  EXPECT_NE(LogSince(logFrom).find(L"update check: version 99.0.0 is ready"), std::wstring::npos);

  // Held: nobody writes, renames or deletes the file or its folder meanwhile.
  HANDLE writer = CreateFileW(setup.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  // Even when asked with every share mode, a writer is refused while the setup is held, and so are
  // deleting the file and renaming the file or its folder.
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "the held setup could be opened for writing";
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  EXPECT_FALSE(DeleteFileW(setup.path.c_str()));
  EXPECT_FALSE(MoveFileW(setup.path.c_str(), (setup.path + L".moved").c_str()));
  EXPECT_FALSE(MoveFileW(setup.folder.c_str(), (setup.folder + L"-moved").c_str()));

  // Letting go must leave the download folder empty again.
  RemoveHeldSetup(setup);
  EXPECT_EQ(EntriesBelow(downloads.Path()), 0) << "letting go removes the setup and its folder";
}

// Each refusal must give no ready result, a log line naming the reason, no path and no hold, and
// nothing left in the download folder. It must also write exactly one line from this process to
// the log.
TEST(UpdateCheck, RefusesWithOneLogLineAndKeepsNothing) {
  const struct {
    std::string name;
    std::wstring url;
    std::string refused;  // the version the setup put back
    const wchar_t* logged;
  } cases[] = {
      {"wrong signature (another key)", CaseUrl("other-key"), "", L"signature does not hold"},
      {"changed after signing", CaseUrl("tampered"), "", L"signature does not hold"},
      {"no signature", CaseUrl("unsigned"), "", L"is not signed"},
      {"another product", CaseUrl("other-product"), "", L"another product"},
      {"another channel", CaseUrl("other-channel"), "", L"another channel"},
      {"equal version", CaseUrl("equal"), "", L"is not newer than the running"},
      {"older version", CaseUrl("older"), "", L"is not newer than the running"},
      {"expired document", CaseUrl("expired"), "", L"expired"},
      {"setup over the cap", CaseUrl("over-cap"), "", L"over the cap"},
      {"setup whose bytes differ", CaseUrl("setup-differs"), "", L"SHA-256 differs"},
      {"setup longer than named", CaseUrl("setup-longer"), "", L"is longer than"},
      {"truncated download", CaseUrl("setup-truncated"), "", L"setup of version 99.0.0"},
      {"setup not found", CaseUrl("setup-404"), "", L"status 404"},
      {"setup over http", CaseUrl("setup-http"), "", L"no https address"},
      {"a name twice", CaseUrl("duplicate-name"), "", L"a name given twice"},
      {"bytes after the document", CaseUrl("trailing-bytes"), "", L"bytes after the object"},
      {"no version", CaseUrl("no-version"), "", L"\"version\" is missing"},
      {"the version the setup put back", CaseUrl("good"), "99.0.0", L"put back once"},
      {"document not found", CaseUrl("no-such-case"), "", L"status 404"},
      {"no server", L"https://localhost:9/launcher-cases/good.json", "", L"could not be fetched"},
      {"plain http address", L"http://localhost/launcher-cases/good.json", "", L"no https address"},
      {"untrusted certificate", L"https://127.0.0.1/launcher-cases/good.json", "", L"could not be fetched"},
  };
  // Each case gets a fresh download folder, so anything one case leaves cannot be counted in the
  // next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder downloads;
    HeldSetup setup;
    const size_t logFrom = LogSize();
    // `c.refused` is passed as the version the setup put back. Only the "good" case with "99.0.0"
    // sets it, and so refuses the very version the document offers.
    const UpdateCheckResult result =
        CheckForUpdate(SourceFor(c.url, downloads.Path()), UtcClockSeconds(), c.refused, &setup);
    EXPECT_FALSE(result.ready);
    EXPECT_NE(result.logLine.find(c.logged), std::wstring::npos) << WideToUtf8(result.logLine);
    EXPECT_TRUE(setup.path.empty());
    EXPECT_FALSE(setup.held);
    EXPECT_EQ(EntriesBelow(downloads.Path()), 0) << "a refusal keeps nothing";
    const std::wstring logged = LogSince(logFrom);
    // The returned line must be the same one written to the log.
    EXPECT_NE(logged.find(result.logLine), std::wstring::npos);
    // Counting newlines counts the lines this process has logged since the check began.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), L'\n'), 1) << "one log line: " << WideToUtf8(logged);
  }
}

// The setup records a version it had to put back; the launcher reads it and never offers it.
TEST(UpdateCheck, TheVersionTheSetupPutBackIsReadFromTheRegistry) {
  // Opens the launcher's key in the 64-bit view under HKEY_LOCAL_MACHINE with write access, which
  // needs the right to write there.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kOwnKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  // Any value already there is removed first, so the empty read below holds.
  RegDeleteValueW(key, kRefusedUpdateVersionValue);
  EXPECT_EQ(ReadRefusedUpdateVersion(), "") << "a missing value means none";
  const std::wstring refused = L"99.0.0";
  // The byte count includes the terminating null of the REG_SZ text.
  ASSERT_EQ(RegSetValueExW(key, kRefusedUpdateVersionValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(refused.c_str()),
                           static_cast<DWORD>((refused.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  EXPECT_EQ(ReadRefusedUpdateVersion(), "99.0.0");
  ScratchFolder downloads;
  HeldSetup setup;
  // The version read back from the registry goes into the check, which then refuses the otherwise
  // good offer.
  const UpdateCheckResult result = CheckForUpdate(SourceFor(CaseUrl("good"), downloads.Path()), UtcClockSeconds(),
                                                  ReadRefusedUpdateVersion(), &setup);
  EXPECT_FALSE(result.ready);
  EXPECT_NE(result.logLine.find(L"put back once"), std::wstring::npos) << WideToUtf8(result.logLine);
  // Removed again so that later checks find no refused version.
  RegDeleteValueW(key, kRefusedUpdateVersionValue);
  RegCloseKey(key);
}

// The sweep removes folders shaped like a held setup's, such as "setup-" plus sixteen hex digits,
// and leaves other files alone.
TEST(UpdateCheck, LeftoversOfEarlierRunsGo) {
  ScratchFolder downloads;
  // A setup folder as an earlier run might leave it, holding a partial file.
  const std::wstring left = JoinPath(downloads.Path(), L"setup-0123456789abcdef");
  ASSERT_TRUE(CreateFolders(left));
  ASSERT_TRUE(WriteWholeFile(JoinPath(left, kHeldSetupFileName), "half a download"));
  const std::wstring notOurs = JoinPath(downloads.Path(), L"kept.txt");
  ASSERT_TRUE(WriteWholeFile(notOurs, "the player's"));
  RemoveLeftoverSetups(downloads.Path());
  EXPECT_FALSE(FolderExists(left));
  EXPECT_TRUE(FileExists(notOurs)) << "only the setup folders go";

  // One the running launcher still holds stays.
  HeldSetup held;
  // A setup held by this process survives the sweep.
  ASSERT_TRUE(CheckForUpdate(SourceFor(CaseUrl("good"), downloads.Path()), UtcClockSeconds(), "", &held).ready);
  RemoveLeftoverSetups(downloads.Path());
  EXPECT_TRUE(FileExists(held.path));
  RemoveHeldSetup(held);
}

TEST(UpdateCheck, AHeldSetupMovedAwayIsNotStarted) {
  ScratchFolder downloads;
  HeldSetup setup;
  ASSERT_TRUE(CheckForUpdate(SourceFor(CaseUrl("good"), downloads.Path()), UtcClockSeconds(), "", &setup).ready);
  // Wine lets a rename through a handle opened without delete access: the check before the
  // start must catch a file put in the held one's place.
  HANDLE renamer = CreateFileW(setup.path.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(renamer, INVALID_HANDLE_VALUE);
  const std::wstring away = setup.path + L".away";
  // FILE_RENAME_INFO ends where its name begins, so the buffer is the struct's size plus the
  // name's bytes. FileNameLength counts bytes, without a terminator.
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + away.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->FileNameLength = static_cast<DWORD>(away.size() * sizeof(wchar_t));
  memcpy(rename->FileName, away.c_str(), rename->FileNameLength);
  // Renames through a handle opened without DELETE access. Windows refuses this, and then the case
  // is skipped.
  const bool renamed = SetFileInformationByHandle(renamer, FileRenameInfo, rename, static_cast<DWORD>(buffer.size()));
  CloseHandle(renamer);
  if (!renamed) {
    RemoveHeldSetup(setup);
    GTEST_SKIP() << "this system refuses the rename, as Windows does";
  }
  // Another file now sits at the held path. StartHeldSetup must see that it is not the held one
  // and refuse it, without reporting a cancel.
  ASSERT_TRUE(WriteWholeFile(setup.path, "someone else's program"));
  // Set to true first, so the check shows that StartHeldSetup writes false.
  bool cancelled = true;
  EXPECT_EQ(StartHeldSetup(setup, &cancelled), "the setup was moved away");
  EXPECT_FALSE(cancelled);
  // Removes, in order, the file put in its place, the hold, and then the renamed setup.
  DeleteFileW(setup.path.c_str());
  RemoveHeldSetup(setup);
  DeleteFileW(away.c_str());
}

// The signature covers the document's exact bytes as split from the envelope. One changed or added
// byte, or one flipped bit in the signature, fails verification.
TEST(UpdateCheck, SignatureCoversTheDocumentsExactBytes) {
  const std::string envelope = testing_support::ReadBytes(JoinPath(CasesFolder(), L"good.json"));
  ReleaseSignature signature{};
  std::string_view document;
  ASSERT_TRUE(SplitReleaseEnvelope(envelope, &signature, &document));
  EXPECT_TRUE(VerifyReleaseSignature(kReleasePublicKey, document, signature));
  std::string changed(document);
  // Swaps the last byte between a newline and a space, a change in whitespace only.
  changed.back() = changed.back() == '\n' ? ' ' : '\n';
  EXPECT_FALSE(VerifyReleaseSignature(kReleasePublicKey, changed, signature)) << "even whitespace counts";
  EXPECT_FALSE(VerifyReleaseSignature(kReleasePublicKey, std::string(document) + "\n", signature));
  ReleaseSignature flipped = signature;
  // Flips a single bit, bit 0 of byte 10.
  flipped[10] ^= 1;
  EXPECT_FALSE(VerifyReleaseSignature(kReleasePublicKey, document, flipped));
}

// The well-known SHA-256 digests of the empty input and of "abc", which pin the hex to lowercase
// in byte order.
TEST(UpdateCheck, Sha256OfKnownBytes) {
  EXPECT_EQ(Sha256HexOf(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256HexOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
