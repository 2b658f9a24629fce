/*
 * Ties together one update look: the fetch, the signature check, the reading and judging of the
 * document, and the download of the setup. Each step either passes its result on or stops with one
 * refusal line, and a single log write at the end records the outcome.
 */
#include "launcher/update/update_check.h"

#include "launcher/update/release_document.h"
#include "launcher/update/update_fetch.h"
#include "shared/log.h"
#include "shared/own_key.h"
#include "shared/registry.h"
#include "shared/text.h"

using namespace shared;

namespace launcher {

namespace {

// Refusal lines all share one prefix; reasons that are not valid UTF-8 are converted with
// replacement rather than failing.
UpdateCheckResult Refused(const std::string& why) {
  return {false, L"update check: nothing offered: " + Utf8ToWideReplacing(why)};
}

}  // namespace

std::string ReadRefusedUpdateVersion() {
  return WideToUtf8(ReadRegistryString(HKEY_LOCAL_MACHINE, kOwnKey, kRefusedUpdateVersionValue, RegistryView::Bits64));
}

int64_t UtcClockSeconds() {
  FILETIME now = {};
  GetSystemTimeAsFileTime(&now);
  // Seconds since 1601 are ticks divided by 10^7; subtracting the 1601–1970 gap gives Unix time,
  // the scale that ParseUtcTime uses.
  const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // FILETIME counts 100 ns from 1601; 11644473600 seconds lie between 1601 and 1970.
  return static_cast<int64_t>(ticks / 10000000) - 11644473600ll;
}

UpdateCheckResult CheckForUpdate(const UpdateSource& source, int64_t now, const std::string& refusedVersion,
                                 HeldSetup* setup) {
  // Every early return leads out of the lambda to the single WriteLog below, so each outcome
  // writes exactly one log line.
  UpdateCheckResult result = [&]() -> UpdateCheckResult {
    std::string envelope;
    std::string problem = FetchToMemory(source.documentUrl, kReleaseDocumentCap, &envelope);
    if (!problem.empty()) return Refused("the release document could not be fetched: " + problem);
    ReleaseSignature signature{};
    std::string_view document;
    if (!SplitReleaseEnvelope(envelope, &signature, &document)) return Refused("the release document is not signed");
    // Nothing of the document is read before its signature holds.
    if (!source.publicKey || !VerifyReleaseSignature(*source.publicKey, document, signature)) {
      return Refused("the release document's signature does not hold");
    }
    LauncherRelease release;
    problem = ReadLauncherRelease(document, &release);
    // Judging runs only when the document was read completely, and `now` comes from the caller so
    // tests can set the clock.
    if (problem.empty()) problem = JudgeRelease(release, {source.runningVersion, now, refusedVersion});
    if (!problem.empty()) return Refused(problem);
    // Only a download that succeeds fills `setup`; a failed one removes its folder and leaves
    // `setup` untouched.
    problem = DownloadHeldSetup(release, source.downloadFolder, setup);
    if (!problem.empty()) return Refused("the setup of version " + release.version + ": " + problem);
    return {true, L"update check: version " + Utf8ToWide(release.version) + L" is ready: " + setup->path};
  }();
  WriteLog(result.logLine);
  return result;
}

}  // namespace launcher
