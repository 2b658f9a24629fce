#pragma once
// The launcher's two requests: the release document, read into memory up to a cap, and the
// setup, streamed into a file as it arrives (never whole in memory) while it is hashed.
// HTTPS only; any status but 200 is a failure.

#include <windows.h>

#include <cstdint>
#include <string>

#include "launcher/update/update_crypto.h"

namespace launcher {

// Host, port and path of an https address; false for anything else (another scheme, user
// names, no host).
struct HttpsAddress {
  std::wstring host;
  unsigned short port = 443;
  std::wstring path;  // with the query, "/" when none
};
bool SplitHttpsUrl(const std::wstring& url, HttpsAddress* address);

// GETs `url` into `body`; an answer longer than `cap` is refused. Empty when it worked, else
// why not (for the log).
std::string FetchToMemory(const std::wstring& url, size_t cap, std::string* body);

// GETs `url` into the open `file` (written from its start), feeding `hash`, and expects exactly
// `expectedSize` bytes: more is refused as soon as it arrives, less is a cut-short download.
std::string DownloadToFile(const std::wstring& url, HANDLE file, int64_t expectedSize, Sha256Stream& hash);

}  // namespace launcher
