#include "updater/transfer/http.h"

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "updater/crypto/hash.h"
#include "updater/staging/checked_file.h"
#include "updater/system/owner.h"
#include "updater/system/system_info.h"

namespace freshen {

namespace {
constexpr DWORD kReadPiece = 1 << 20;
}  // namespace

std::optional<UrlParts> SplitUrl(const std::wstring& url) {
  static const std::wstring kScheme = L"https://";
  if (url.size() <= kScheme.size()) return std::nullopt;
  if (CompareStringOrdinal(url.data(), static_cast<int>(kScheme.size()), kScheme.data(),
                           static_cast<int>(kScheme.size()), TRUE) != CSTR_EQUAL) {
    return std::nullopt;
  }
  const size_t slash = url.find(L'/', kScheme.size());
  if (slash == std::wstring::npos) return std::nullopt;
  return UrlParts{url.substr(kScheme.size(), slash - kScheme.size()), url.substr(slash)};
}

size_t BodyReserve(unsigned long long announced, size_t limit) {
  // More than the limit is never kept, so no more room than that either.
  return static_cast<size_t>(std::min<unsigned long long>({announced, kReserveCap, limit}));
}

namespace {

// A request sent and answered: the handles stay open while its body is read.
struct OpenAnswer {
  UniqueInternet session;
  UniqueInternet connection;
  UniqueInternet request;
  unsigned long status = 0;                     // 0 when the answer named none
  std::optional<unsigned long long> announced;  // the Content-Length, when there was one
  bool encoded = false;                         // a Content-Encoding: the body read is not what was announced
};

std::optional<OpenAnswer> SendGet(const std::wstring& host, const std::wstring& path) {
  OpenAnswer answer;
  const unsigned major = RunOsVersion().major;
  answer.session.Reset(WinHttpOpen(nullptr,
                                   major >= 8 ? WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                   WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!answer.session) return std::nullopt;
  if (major > 7) {
    DWORD decompression = WINHTTP_DECOMPRESSION_FLAG_GZIP | WINHTTP_DECOMPRESSION_FLAG_DEFLATE;
    WinHttpSetOption(answer.session.Get(), WINHTTP_OPTION_DECOMPRESSION, &decompression, sizeof decompression);
  }
  answer.connection.Reset(WinHttpConnect(answer.session.Get(), host.c_str(), INTERNET_DEFAULT_HTTPS_PORT, 0));
  if (!answer.connection) return std::nullopt;
  answer.request.Reset(WinHttpOpenRequest(answer.connection.Get(), nullptr, path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                          WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE | WINHTTP_FLAG_REFRESH));
  if (!answer.request) return std::nullopt;
  DWORD noKeepAlive = WINHTTP_DISABLE_KEEP_ALIVE;
  WinHttpSetOption(answer.request.Get(), WINHTTP_OPTION_DISABLE_FEATURE, &noKeepAlive, sizeof noKeepAlive);
  if (!WinHttpSendRequest(answer.request.Get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
    return std::nullopt;
  }
  if (!WinHttpReceiveResponse(answer.request.Get(), nullptr)) return std::nullopt;
  DWORD value = 0;
  DWORD size = sizeof value;
  if (WinHttpQueryHeaders(answer.request.Get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &value, &size, WINHTTP_NO_HEADER_INDEX)) {
    answer.status = value;
  }
  value = 0;
  size = sizeof value;
  if (WinHttpQueryHeaders(answer.request.Get(), WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &value, &size, WINHTTP_NO_HEADER_INDEX)) {
    answer.announced = value;
  }
  DWORD encodingSize = 0;
  WinHttpQueryHeaders(answer.request.Get(), WINHTTP_QUERY_CONTENT_ENCODING, WINHTTP_HEADER_NAME_BY_INDEX,
                      WINHTTP_NO_OUTPUT_BUFFER, &encodingSize, WINHTTP_NO_HEADER_INDEX);
  answer.encoded = GetLastError() == ERROR_INSUFFICIENT_BUFFER;
  return answer;
}

struct FetchedBody {
  unsigned long status = 0;
  std::string body;
};

std::optional<FetchedBody> FetchWithStatus(const std::wstring& host, const std::wstring& path, size_t limit) {
  std::optional<OpenAnswer> answer = SendGet(host, path);
  if (!answer) return std::nullopt;
  // The body is read in large pieces: every read call has a fixed cost, and 4 KB pieces made a
  // 256 MB download under Wine take more than twice as long as 1 MB pieces. std::string grows
  // by doubling and keeps a NUL after the body.
  FetchedBody fetched;
  fetched.status = answer->status;
  std::string& body = fetched.body;
  // A body that cannot be held is a failed fetch: the growth below may throw, and nothing of
  // the download is worth ending the process for.
  try {
    // Room for the announced length up front saves copying the body on every doubling, which
    // under Wine cost as much as the transfer itself. The announcement is only a hint: the
    // room is capped, and the loop below still takes whatever really arrives.
    if (answer->announced) body.reserve(BodyReserve(*answer->announced, limit));
    std::vector<char> chunk(kReadPiece);
    DWORD read = 0;
    // A failed read ends the body like the end of data; the status code is left to the caller,
    // so an error page is a body like any other here.
    while (WinHttpReadData(answer->request.Get(), chunk.data(), kReadPiece, &read) && read > 0) {
      if (read > limit - body.size()) return std::nullopt;  // beyond the limit: no answer
      body.append(chunk.data(), read);
    }
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
  return fetched;
}

// The partial file a download is written into: always a new file, never one already there and
// never through a link someone left at its name.
UniqueHandle CreatePartialFile(const std::wstring& partial) {
  // A partial file left by a run that ended halfway goes; a link there goes as a link, and
  // whatever reappears in between makes the creation below fail.
  DeleteFileW(partial.c_str());
  return FileHandle(CreateFileW(partial.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

bool WriteAll(HANDLE file, const char* bytes, DWORD length) {
  DWORD written = 0;
  return WriteFile(file, bytes, length, &written, nullptr) && written == length;
}

// Reads the body into the open partial file and, when it is whole and right, renames the file
// to the target through its handle.
FileDownload ReceiveIntoFile(OpenAnswer& answer, HANDLE partial, const std::wstring& target,
                             const std::wstring& expectedHash, unsigned long long limit) {
  std::unique_ptr<char[]> chunk(new (std::nothrow) char[kReadPiece]);
  if (!chunk) return FileDownload::Failed;
  Sha256Stream sha;
  if (!NT_SUCCESS(sha.Start())) return FileDownload::Failed;
  unsigned long long total = 0;
  for (;;) {
    DWORD read = 0;
    // Unlike a fetch into memory, a failed read is a failed download: what arrived so far is
    // not the file.
    if (!WinHttpReadData(answer.request.Get(), chunk.get(), kReadPiece, &read)) return FileDownload::Failed;
    if (read == 0) break;
    if (read > limit - total) return FileDownload::Failed;
    total += read;
    if (!NT_SUCCESS(sha.Add(chunk.get(), read)) || !WriteAll(partial, chunk.get(), read)) return FileDownload::Failed;
  }
  // A connection that closed early ends the body like the end of data (so it is under Wine):
  // fewer bytes than announced are a broken transfer. A decoded body has a length of its own.
  if (answer.announced && !answer.encoded && total != *answer.announced) return FileDownload::Failed;
  Digest digest;
  // A hash that cannot be computed proves nothing: the download failed.
  if (!NT_SUCCESS(sha.Finish(digest)) || digest.empty()) return FileDownload::Failed;
  if (!expectedHash.empty() && HexDigest(digest) != expectedHash) return FileDownload::BadHash;
  return RenameByHandle(partial, target, true) ? FileDownload::Done : FileDownload::Failed;
}

}  // namespace

std::optional<std::string> FetchPath(const std::wstring& host, const std::wstring& path, size_t limit) {
  std::optional<FetchedBody> fetched = FetchWithStatus(host, path, limit);
  if (!fetched) return std::nullopt;
  return std::move(fetched->body);
}

bool IsSuccessStatus(unsigned long status) { return status >= 200 && status <= 299; }

std::optional<std::string> FetchServedPath(const std::wstring& host, const std::wstring& path, size_t limit) {
  std::optional<FetchedBody> fetched = FetchWithStatus(host, path, limit);
  if (!fetched || !IsSuccessStatus(fetched->status)) return std::nullopt;
  return std::move(fetched->body);
}

std::optional<std::string> FetchServedUrl(const std::wstring& url, size_t limit) {
  const std::optional<UrlParts> parts = SplitUrl(url);
  if (!parts) return std::nullopt;
  return FetchServedPath(parts->host, parts->path, limit);
}

FileDownload DownloadToFile(const std::wstring& url, const std::wstring& target, const std::wstring& expectedHash,
                            unsigned long long limit) {
  const std::optional<UrlParts> parts = SplitUrl(url);
  if (!parts) return FileDownload::Failed;
  std::optional<OpenAnswer> answer = SendGet(parts->host, parts->path);
  if (!answer || !IsSuccessStatus(answer->status)) return FileDownload::Failed;
  // A body announced beyond the limit is refused before anything is written.
  if (answer->announced && *answer->announced > limit) return FileDownload::Failed;
  // A target that names a folder (a name left empty) is no file to write.
  if (target.empty() || target.back() == L'\\' || target.back() == L'/') return FileDownload::Failed;
  const UniqueHandle partial = CreatePartialFile(target + L".partial");
  if (!partial) return FileDownload::Failed;
  const FileDownload result = ReceiveIntoFile(*answer, partial.Get(), target, expectedHash, limit);
  if (result != FileDownload::Done) {
    // The partial file goes when its handle is closed.
    FILE_DISPOSITION_INFO disposition = {TRUE};
    SetFileInformationByHandle(partial.Get(), FileDispositionInfo, &disposition, sizeof disposition);
  }
  return result;
}

std::optional<std::string> FetchUrl(const std::wstring& url, size_t limit) {
  const std::optional<UrlParts> parts = SplitUrl(url);
  if (!parts) return std::nullopt;
  return FetchPath(parts->host, parts->path, limit);
}

}  // namespace freshen
