/*
 * Fetches over HTTPS with WinHTTP. SplitHttpsUrl checks and splits the address, and the shared Get
 * opens the session, connection and request, sends a GET, insists on status 200, then hands the
 * body in 64 KiB pieces to a callback. FetchToMemory's callback appends to a string under a cap;
 * DownloadToFile's writes each piece to the file and feeds the running hash, counting bytes
 * against the expected size. A callback that stops the read records its own problem text, which
 * Get then returns; an empty string means success.
 */
#include "launcher/update/update_fetch.h"

#include <winhttp.h>

#include <functional>
#include <string_view>
#include <vector>

#include "owners/internet.h"

namespace launcher {

namespace {

constexpr DWORD kReadChunk = 64 * 1024;
// Resolving, connecting, sending and each wait for data; a stalled server ends the check.
constexpr int kResolveTimeoutMs = 15000;
constexpr int kConnectTimeoutMs = 15000;
constexpr int kSendTimeoutMs = 30000;
constexpr int kReceiveTimeoutMs = 60000;

// GetLastError is read right after the failing WinHTTP call, so it still holds that call's error.
std::string WinHttpProblem(const char* step) {
  return std::string(step) + " failed (error " + std::to_string(GetLastError()) + ")";
}

// Sends the request and reads the answer's body piece by piece into `take`, which returns
// false to stop (its own problem then stands).
std::string Get(const std::wstring& url, const std::function<bool(std::string_view)>& take, std::string* takeProblem) {
  HttpsAddress address;
  if (!SplitHttpsUrl(url, &address)) return "the address is no https address";
  owners::UniqueInternet session(
      WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return WinHttpProblem("opening the session");
  // Set on the session, so the connection and request opened from it inherit these limits.
  WinHttpSetTimeouts(session.Get(), kResolveTimeoutMs, kConnectTimeoutMs, kSendTimeoutMs, kReceiveTimeoutMs);
  // A redirect never leaves https.
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  WinHttpSetOption(session.Get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
  owners::UniqueInternet connection(WinHttpConnect(session.Get(), address.host.c_str(), address.port, 0));
  if (!connection) return WinHttpProblem("connecting");
  owners::UniqueInternet request(WinHttpOpenRequest(connection.Get(), L"GET", address.path.c_str(), nullptr,
                                                    WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                    WINHTTP_FLAG_SECURE | WINHTTP_FLAG_REFRESH));
  if (!request) return WinHttpProblem("opening the request");
  if (!WinHttpSendRequest(request.Get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
    return WinHttpProblem("sending the request");
  }
  if (!WinHttpReceiveResponse(request.Get(), nullptr)) return WinHttpProblem("receiving the answer");
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(request.Get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return WinHttpProblem("reading the status");
  }
  // Any other code, including a redirect WinHTTP did not follow, is reported with its number and
  // no body is read.
  if (status != 200) return "the server answered with status " + std::to_string(status);
  std::vector<char> buffer(kReadChunk);
  for (;;) {
    DWORD read = 0;
    // A read that fails (the connection dropped) is no end of data.
    if (!WinHttpReadData(request.Get(), buffer.data(), kReadChunk, &read)) return WinHttpProblem("reading the answer");
    // A successful read of zero bytes is the end of the body; the empty string reports success.
    if (read == 0) return {};
    if (!take(std::string_view(buffer.data(), read))) return *takeProblem;
  }
}

}  // namespace

bool SplitHttpsUrl(const std::wstring& url, HttpsAddress* address) {
  constexpr std::wstring_view kScheme = L"https://";
  if (url.compare(0, kScheme.size(), kScheme) != 0) return false;
  URL_COMPONENTSW parts = {};
  parts.dwStructSize = sizeof parts;
  // A length of -1 asks WinHttpCrackUrl to point each component into `url` and report its length
  // instead of copying it; the assign calls below copy them out.
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  parts.dwUserNameLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return false;
  // An address with a user name or an empty host is refused.
  if (parts.nScheme != INTERNET_SCHEME_HTTPS || parts.dwHostNameLength == 0 || parts.dwUserNameLength != 0) {
    return false;
  }
  address->host.assign(parts.lpszHostName, parts.dwHostNameLength);
  address->port = parts.nPort;
  address->path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  address->path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (address->path.empty()) address->path = L"/";
  return true;
}

std::string FetchToMemory(const std::wstring& url, size_t cap, std::string* body) {
  body->clear();
  std::string problem;
  const std::string failed = Get(
      url,
      [&](std::string_view piece) {
        // Checked before appending, so the body never exceeds `cap`: with a cap of 100 and 90
        // bytes held, a 20-byte piece stops the read.
        if (body->size() + piece.size() > cap) {
          problem = "the answer is longer than " + std::to_string(cap) + " bytes";
          return false;
        }
        body->append(piece);
        return true;
      },
      &problem);
  // On any failure the caller sees an empty body, never a partial one.
  if (!failed.empty()) body->clear();
  return failed;
}

std::string DownloadToFile(const std::wstring& url, HANDLE file, int64_t expectedSize, Sha256Stream& hash) {
  int64_t written = 0;
  std::string problem;
  const std::string failed = Get(
      url,
      [&](std::string_view piece) {
        // Checked before writing, so no byte past expectedSize reaches the file.
        if (written + static_cast<int64_t>(piece.size()) > expectedSize) {
          problem = "the setup is longer than the " + std::to_string(expectedSize) + " bytes the document names";
          return false;
        }
        DWORD done = 0;
        // A short write counts as a failure. The hash is fed only after the piece is written, so
        // it covers exactly the bytes in the file.
        if (!WriteFile(file, piece.data(), static_cast<DWORD>(piece.size()), &done, nullptr) || done != piece.size()) {
          problem = "writing the setup failed (error " + std::to_string(GetLastError()) + ")";
          return false;
        }
        AddSha256(hash, piece);
        written += static_cast<int64_t>(piece.size());
        return true;
      },
      &problem);
  if (!failed.empty()) return failed;
  // Get reports success at the server's end of data even when fewer bytes came, so the count is
  // checked here.
  if (written != expectedSize) {
    return "the download was cut short at " + std::to_string(written) + " of " + std::to_string(expectedSize) +
           " bytes";
  }
  return {};
}

}  // namespace launcher
