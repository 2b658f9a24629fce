#pragma once
// The launcher's release document and the rules that decide whether the version it names is
// offered to the player. Pure rules, apart from Windows: the tests give them values.
//
// What the server sends is an envelope: the line "VelmoraDodududi-Signature: " followed by the
// Base64 of the 64-byte signature (r then s) and a line feed, then the document's bytes. The
// signature covers exactly those bytes, so nothing of the document is read before it holds.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace launcher {

inline constexpr char kUpdateProduct[] = "VelmoraDodududi";
inline constexpr char kUpdateChannel[] = "stable";
// The most the document (with its envelope) may take; a longer answer is refused unread.
inline constexpr size_t kReleaseDocumentCap = 256 * 1024;
// The largest setup the launcher downloads.
inline constexpr int64_t kSetupSizeCap = 64ll * 1024 * 1024;

using ReleaseSignature = std::array<unsigned char, 64>;

// Splits the envelope into the signature and the document's bytes; false when it is no
// envelope (no signature line, a signature that is not 64 bytes of Base64).
bool SplitReleaseEnvelope(std::string_view envelope, ReleaseSignature* signature, std::string_view* document);

// Strict Base64 (RFC 4648 alphabet, "=" padding only at the end); false on anything else.
bool DecodeBase64(std::string_view text, std::string* bytes);

struct LauncherRelease {
  std::string product;
  std::string channel;
  std::string version;      // three numbers, "1.2.0"
  std::string released;     // the release date, "2026-12-14"
  std::string expires;      // UTC, "2027-02-12T00:00:00Z"
  std::string setupUrl;     // https only
  int64_t setupSize = 0;
  std::string setupSha256;  // 64 lower-case hexadecimal digits
  std::string notes;        // UTF-8, what players notice of this version
};

// Reads the document's members into `release`; empty when every one is there with its type
// and form, else what was wrong.
std::string ReadLauncherRelease(std::string_view document, LauncherRelease* release);

// A version of three numbers, each at most nine digits; false otherwise.
bool ParseVersion(std::string_view text, std::array<uint32_t, 3>* parts);
// -1, 0 or 1 as `a` is older than, equal to or newer than `b`, numerically part by part
// ("1.10.0" is newer than "1.9.0"). Both must parse.
int CompareVersions(std::string_view a, std::string_view b);

// "YYYY-MM-DDTHH:MM:SSZ" as seconds since 1970 (UTC); false for any other form or a date that
// does not exist.
bool ParseUtcTime(std::string_view text, int64_t* seconds);
// "YYYY-MM-DD" that exists.
bool IsCalendarDate(std::string_view text);

// What the launcher knows when it judges a document.
struct ReleaseJudgement {
  std::string runningVersion;  // the launcher's own version
  int64_t now = 0;             // seconds since 1970, UTC
  std::string refusedVersion;  // the version the setup had to put back, empty when none
};

// Why `release` is not offered, for the log; empty when it is.
std::string JudgeRelease(const LauncherRelease& release, const ReleaseJudgement& judgement);

}  // namespace launcher
