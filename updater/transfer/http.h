#pragma once
// One HTTPS GET through WinHTTP: the server query, "download", "print" and file downloads.

#include <optional>
#include <string>

namespace freshen {

struct UrlParts {
  std::wstring host;  // as written, a ":port" included (it then does not connect)
  std::wstring path;  // from the first "/" after the host, query text included
};

// Splits an https URL; nothing when it does not begin with "https://" (any letter case) or
// has no "/" after the host. Any other scheme is refused rather than skipped unread, so that
// an "http://" URL never reaches a host made of its first path characters.
std::optional<UrlParts> SplitUrl(const std::wstring& url);

// No limit on a body but the memory there is to hold it.
inline constexpr size_t kNoFetchLimit = static_cast<size_t>(-1);
// Answers to the update server's query are small documents; anything larger is no answer.
inline constexpr size_t kQueryAnswerLimit = size_t{16} * 1024 * 1024;
// The most room made up front for an announced body: the server's Content-Length is only a
// hint, and a lying one must not take the memory by itself.
inline constexpr size_t kReserveCap = size_t{64} * 1024 * 1024;

// Room made up front for a body whose length the server announced.
size_t BodyReserve(unsigned long long announced, size_t limit);

// The response body of GET https://host:443/path, whatever the HTTP status; nothing when the
// request could not be made or answered, when the body is larger than the limit, or when it
// cannot be held in memory (a failed fetch, never the end of the process). The std::string
// keeps a NUL after the body.
std::optional<std::string> FetchPath(const std::wstring& host, const std::wstring& path, size_t limit = kNoFetchLimit);
std::optional<std::string> FetchUrl(const std::wstring& url, size_t limit = kNoFetchLimit);

// True for the status codes of an answer that carries what was asked for (200 to 299).
bool IsSuccessStatus(unsigned long status);

// The same fetches for callers that want the resource itself: an answer with any other status
// (an error page, a proxy's notice) is a failed fetch too.
std::optional<std::string> FetchServedPath(const std::wstring& host, const std::wstring& path,
                                           size_t limit = kNoFetchLimit);
std::optional<std::string> FetchServedUrl(const std::wstring& url, size_t limit = kNoFetchLimit);

// The largest file a download takes when no document states the file's size. Release and addon
// files are programs, libraries and archives; a body beyond this is no such file, and would
// otherwise fill the disk.
inline constexpr unsigned long long kFileDownloadLimit = 2ull * 1024 * 1024 * 1024;

enum class FileDownload {
  Done,     // the target holds the whole body
  Failed,   // no answer, an error status, a broken or oversized transfer, or a failed write
  BadHash,  // the body arrived whole but its SHA-256 is not the expected one
};

// Downloads an https URL into the file `target`, writing the body as it arrives (never holding
// it whole) and hashing it on the way. The bytes go into a new file beside the target (its name
// and ".partial"), which replaces the target only once the body is complete, at most `limit`
// bytes, and has the expected hash (64 lower-case hexadecimal characters; any hash when empty).
// On every other outcome the target is left as it was and the partial file is deleted.
FileDownload DownloadToFile(const std::wstring& url, const std::wstring& target, const std::wstring& expectedHash,
                            unsigned long long limit = kFileDownloadLimit);

}  // namespace freshen
