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

// The response body of GET https://host:443/path, whatever the HTTP status; nothing when the
// request could not be made or answered. The std::string keeps a NUL after the body.
std::optional<std::string> FetchPath(const std::wstring& host, const std::wstring& path);
std::optional<std::string> FetchUrl(const std::wstring& url);

}  // namespace freshen
