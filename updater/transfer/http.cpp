#include "updater/transfer/http.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <vector>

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

std::optional<std::string> FetchPath(const std::wstring& host, const std::wstring& path, size_t limit) {
  const unsigned major = RunOsVersion().major;
  UniqueInternet session(WinHttpOpen(nullptr,
                                     major >= 8 ? WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                     WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return std::nullopt;
  if (major > 7) {
    DWORD decompression = WINHTTP_DECOMPRESSION_FLAG_GZIP | WINHTTP_DECOMPRESSION_FLAG_DEFLATE;
    WinHttpSetOption(session.Get(), WINHTTP_OPTION_DECOMPRESSION, &decompression, sizeof decompression);
  }
  UniqueInternet connection(WinHttpConnect(session.Get(), host.c_str(), INTERNET_DEFAULT_HTTPS_PORT, 0));
  if (!connection) return std::nullopt;
  UniqueInternet request(WinHttpOpenRequest(connection.Get(), nullptr, path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                            WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE | WINHTTP_FLAG_REFRESH));
  if (!request) return std::nullopt;
  DWORD noKeepAlive = WINHTTP_DISABLE_KEEP_ALIVE;
  WinHttpSetOption(request.Get(), WINHTTP_OPTION_DISABLE_FEATURE, &noKeepAlive, sizeof noKeepAlive);
  if (!WinHttpSendRequest(request.Get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) return std::nullopt;
  if (!WinHttpReceiveResponse(request.Get(), nullptr)) return std::nullopt;

  // The body is read in large pieces: every read call has a fixed cost, and 4 KB pieces made a
  // 256 MB download under Wine take more than twice as long as 1 MB pieces. std::string grows
  // by doubling and keeps a NUL after the body.
  std::string body;
  // A body that cannot be held is a failed fetch: the growth below may throw, and nothing of
  // the download is worth ending the process for.
  try {
    // Room for the announced length up front saves copying the body on every doubling, which
    // under Wine cost as much as the transfer itself. The announcement is only a hint: the
    // room is capped, and the loop below still takes whatever really arrives.
    DWORD announced = 0;
    DWORD size = sizeof announced;
    if (WinHttpQueryHeaders(request.Get(), WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &announced, &size, WINHTTP_NO_HEADER_INDEX)) {
      body.reserve(BodyReserve(announced, limit));
    }
    std::vector<char> chunk(kReadPiece);
    DWORD read = 0;
    // A failed read ends the body like the end of data; the status code is not looked at, so an
    // error page is a body like any other.
    while (WinHttpReadData(request.Get(), chunk.data(), kReadPiece, &read) && read > 0) {
      if (read > limit - body.size()) return std::nullopt;  // beyond the limit: no answer
      body.append(chunk.data(), read);
    }
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
  return body;
}

std::optional<std::string> FetchUrl(const std::wstring& url, size_t limit) {
  const std::optional<UrlParts> parts = SplitUrl(url);
  if (!parts) return std::nullopt;
  return FetchPath(parts->host, parts->path, limit);
}

}  // namespace freshen
