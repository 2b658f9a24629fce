/*
 * Builds the update server's query path from a QueryInput, shapes the locale name it carries, and
 * reads the user's locale and the build's host.
 */
#include "updater/documents/update_query.h"

#include <windows.h>

#include "freshen_update_host.h"

namespace freshen {

std::wstring QueryPath(const QueryInput& input) {
  std::wstring path = L"/update.php?software=" + input.software + L"&action=" + input.action;
  // A "modify" query carries no channel, version or update, and update goes only with a version.
  if (input.action != L"modify") {
    if (!input.channel.empty()) path += L"&channel=" + input.channel;
    if (!input.version.empty()) {
      path += L"&version=" + input.version;
      if (!input.update.empty()) path += L"&update=" + input.update;
    }
  }
  path += L"&system=windows-" + std::to_wstring(input.osMajor) + L"." + std::to_wstring(input.osMinor) + L"." +
          std::to_wstring(input.osBuild) + L"-" + input.arch;
  path += L"&language=" + QueryLocale(input.locale);
  return path;
}

std::wstring QueryLocale(const std::wstring& name) {
  std::wstring text = name;
  // Only the third character is looked at: "zh-Hans-CN" gives "zh_Hans-CN", and "en" stays as it
  // is.
  if (text.size() > 2 && text[2] == L'-') text[2] = L'_';
  return text;
}

std::wstring UserLocaleName() {
  wchar_t name[16] = {};
  // A failed call leaves the buffer empty: the query then carries an empty language.
  if (LCIDToLocaleName(GetUserDefaultLCID(), name, 16, 0) == 0) return L"";
  return name;
}

std::wstring UpdateHost() { return kUpdateHost; }

}  // namespace freshen
