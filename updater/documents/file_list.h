#pragma once
// The signed file list that releases and addons both carry: one reader and one writer, so the
// two documents can never come to accept, refuse or write a list differently.

#include <string>

#include "updater/documents/json.h"
#include "updater/documents/release_records.h"

namespace freshen {

struct SignedFileList {
  SFileMap files;
  std::wstring signature;  // Base64 of the signature over the files' "path:hash" lines
};

// The list under `filesKey` and the signature under `signatureKey` of a document object. Each
// element that is an object gives one file from its string members "path", "hash" and "url"
// (missing ones read as empty); other elements are skipped, a later element with the same
// path replaces an earlier one, and a member that is missing or no array gives no files.
SignedFileList ReadSignedFileList(const JsonValue& object, const std::wstring& filesKey,
                                  const std::wstring& signatureKey);
// The array the documents hold: one object per file, in path order, with "hash", "path" and
// "url".
JsonValue FileListValue(const SFileMap& files);

}  // namespace freshen
