/*
 * Reads the file list and its signature from a document object into an SFileMap keyed by path, and
 * writes such a map back as the array the documents hold. ReadSignedFileList and FileListValue are
 * the one reader and one writer that releases and addons share.
 */
#include "updater/documents/file_list.h"

namespace freshen {
namespace {

std::wstring StringMember(const JsonValue& object, const std::wstring& key) {
  const JsonValue* value = object.Member(key);
  return value ? value->String() : std::wstring();
}

}  // namespace

SignedFileList ReadSignedFileList(const JsonValue& object, const std::wstring& filesKey,
                                  const std::wstring& signatureKey) {
  SignedFileList list;
  list.signature = StringMember(object, signatureKey);
  const JsonValue* files = object.Member(filesKey);
  // The signature is already read even when the list is missing or no array.
  if (!files || !files->Items()) return list;
  for (const JsonValue& item : *files->Items()) {
    if (!item.Is(JsonKind::Object)) continue;
    SFile file;
    file.path = StringMember(item, L"path");
    file.hash = StringMember(item, L"hash");
    file.url = StringMember(item, L"url");
    // The key is copied first, because moving `file` could leave its own path empty.
    std::wstring path = file.path;
    list.files.insert_or_assign(std::move(path), std::move(file));
  }
  return list;
}

JsonValue FileListValue(const SFileMap& files) {
  JsonArray list;
  list.reserve(files.size());
  // Elements come out in the map's path order, and JsonObject keeps each item's keys sorted.
  for (const auto& [path, file] : files) {
    JsonObject item;
    item[L"hash"] = JsonText(file.hash);
    item[L"path"] = JsonText(file.path);
    item[L"url"] = JsonText(file.url);
    list.push_back(JsonValue{std::move(item)});
  }
  return JsonValue{std::move(list)};
}

}  // namespace freshen
