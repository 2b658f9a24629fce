/*
 * Converts between a JSON release object and an SRelease. ReadRelease accepts only an object that
 * has a "files" member; it takes the file list and its signature through ReadSignedFileList,
 * copies the string members and bounds the update number. WriteRelease puts the same members back
 * into an object and turns it into compact text.
 */
#include "updater/documents/release_document.h"

#include <cmath>

#include "updater/documents/file_list.h"

namespace freshen {
namespace {

// An absent member reads as empty text, so a release that lacks "ci" or "framework" still loads.
std::wstring StringMember(const JsonValue& object, const wchar_t* key) {
  const JsonValue* value = object.Member(key);
  return value ? value->String() : std::wstring();
}

}  // namespace

std::optional<SRelease> ReadRelease(const JsonValue& object) {
  if (!object.Is(JsonKind::Object)) return std::nullopt;
  // A release needs its list, even an empty one; an addon may have none for this platform.
  if (!object.Member(L"files")) return std::nullopt;
  SRelease release;
  SignedFileList list = ReadSignedFileList(object, L"files", L"signature");
  release.files = std::move(list.files);
  release.signature = std::move(list.signature);
  release.version = StringMember(object, L"version");
  release.ci = StringMember(object, L"ci");
  release.framework = StringMember(object, L"framework");
  release.agent_arch = StringMember(object, L"agent_arch");
  const JsonValue* update = object.Member(L"update");
  if (update && update->Is(JsonKind::Number)) {
    // The fraction is dropped before the range test, so 7.9 gives 7 and 2147483647.5 still fits;
    // 3e9 gives -1, the same as a missing or non-numeric member.
    const double number = std::trunc(update->Number(-1));
    // Outside the 32-bit range a number has no sensible update number.
    release.update = number >= -2147483648.0 && number <= 2147483647.0 ? static_cast<int>(number) : -1;
  }
  return release;
}

std::wstring WriteRelease(const SRelease& release) {
  JsonObject object;
  object[L"agent_arch"] = JsonText(release.agent_arch);
  object[L"ci"] = JsonText(release.ci);
  object[L"files"] = FileListValue(release.files);
  object[L"framework"] = JsonText(release.framework);
  object[L"signature"] = JsonText(release.signature);
  object[L"update"] = JsonValue{static_cast<double>(release.update)};
  object[L"version"] = JsonText(release.version);
  return StringifyJson(JsonValue{std::move(object)});
}

}  // namespace freshen
