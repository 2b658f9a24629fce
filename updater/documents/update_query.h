#pragma once
// The query the release and addon operations send to the update server.

#include <string>

namespace freshen {

struct QueryInput {
  std::wstring software;
  std::wstring action;  // the operation word
  std::wstring channel;
  std::wstring version;
  std::wstring update;
  unsigned osMajor = 0;
  unsigned osMinor = 0;
  unsigned osBuild = 0;
  std::wstring arch;
  std::wstring locale;  // the user's default locale name, as the system gives it
};

// The path asked of the update server. Values go in as they are: the server's own names are
// what the documents use, and no value of ours holds "&", "#" or a blank in practice.
std::wstring QueryPath(const QueryInput& input);
// The locale name with a "-" in its third place turned into "_" (en-US gives en_US).
std::wstring QueryLocale(const std::wstring& name);
// The user's default locale name (empty when the system cannot tell).
std::wstring UserLocaleName();

// The host the release operations ask; a build setting (FRESHEN_UPDATE_HOST).
std::wstring UpdateHost();

}  // namespace freshen
