/*
 * Tests the pieces that release verification rests on: storing and loading files through native
 * paths with size limits, SHA-256 digests of files and of bytes fed in pieces, strict Base64
 * decoding, and signatures. The signatures checked are those over a release's file list and
 * detached signatures of single files. Signed fixtures are read from SignedFolder() through
 * LoadDocument, and ReleaseOf turns a document into an SRelease that VerifyFilesSignature checks,
 * first as signed and then after targeted changes. Results of the file calls are NTSTATUS values
 * tested with NT_SUCCESS.
 */
#include <gtest/gtest.h>

#include <ntstatus.h>

#include <string>
#include <vector>

#include "tests/support/scratch.h"
#include "tests/updater/freshen_test_support.h"
#include "updater/crypto/hash.h"
#include "updater/crypto/signature.h"
#include "updater/system/native_file.h"

using namespace freshen;
using freshen_testing::FilesOf;
using freshen_testing::SignedFolder;
using testing_support::ReadBytes;
using testing_support::ScratchFolder;

namespace {

// Loads at most kDocumentLimit bytes of the fixture and parses them. A missing or malformed
// fixture records a failure and yields an empty JsonValue, so the calling test goes on and fails
// on its own checks.
JsonValue LoadDocument(const std::wstring& name) {
  auto bytes = LoadFile(SignedFolder() + L"\\" + name, kDocumentLimit);
  EXPECT_TRUE(bytes) << "missing signed fixture";
  auto value = bytes ? ParseJson(*bytes) : std::nullopt;
  EXPECT_TRUE(value);
  return value ? *value : JsonValue{};
}

// The release takes its files through FilesOf and its "signature" member as a string. A document
// without one gives an empty signature.
SRelease ReleaseOf(const JsonValue& document) {
  SRelease release;
  release.files = FilesOf(document);
  release.signature = document.Member(L"signature") ? document.Member(L"signature")->String() : L"";
  return release;
}

TEST(NativeFiles, StoreLoadAndLimits) {
  ScratchFolder scratch;
  const std::wstring path = scratch / L"data.bin";
  // The NUL in the middle shows that storing and loading do not stop at a NUL byte.
  const std::string bytes("abc\0def", 7);
  EXPECT_TRUE(NT_SUCCESS(StoreFile(path, bytes)));
  auto loaded = LoadFile(path, 7);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, bytes);
  EXPECT_EQ(loaded->c_str()[7], '\0');  // a NUL follows the bytes
  // With a limit of 6 and a 7-byte file, the whole load fails; the first six bytes are not
  // returned.
  EXPECT_FALSE(LoadFile(path, 6));      // larger than the limit reads as missing
  EXPECT_FALSE(LoadFile(scratch / L"missing", 100));
  EXPECT_FALSE(LoadFile(scratch.Path(), 100));  // a folder is no file

  EXPECT_TRUE(NT_SUCCESS(StoreFile(path, "x")));  // overwritten, not appended
  EXPECT_EQ(ReadBytes(path), "x");
  EXPECT_TRUE(NT_SUCCESS(StoreFile(path, "")));
  // A limit of 0 still loads an empty file: a size equal to the limit passes, as 7 of 7 did above.
  EXPECT_EQ(*LoadFile(path, 0), "");
  EXPECT_FALSE(NT_SUCCESS(StoreFile(scratch / L"no\\such\\folder.bin", "x")));  // folders are not made
}

TEST(NativeFiles, PathsTooLongAreRefusedNotCut) {
  ScratchFolder scratch;
  // "\??\" and the path must fit 260 characters with the NUL: 255 characters are the most.
  const std::wstring base = scratch.Path() + L"\\";
  const std::wstring fits = base + std::wstring(255 - base.size(), L'f');
  ASSERT_EQ(fits.size(), 255u);
  EXPECT_TRUE(NT_SUCCESS(StoreFile(fits, "ok")));
  EXPECT_EQ(*LoadFile(fits, 10), "ok");
  // Regression guard: a longer path must not land in a file named by its first 255 characters.
  const std::wstring longer = fits + L"x";
  // At 256 characters the store is refused with STATUS_NAME_TOO_LONG rather than cut short.
  EXPECT_EQ(StoreFile(longer, "no"), STATUS_NAME_TOO_LONG);
  EXPECT_FALSE(LoadFile(longer, 10));
  EXPECT_EQ(HashFile(longer).status, STATUS_NAME_TOO_LONG);
  // The 255-character file still holds "ok", so the longer store did not write into it.
  EXPECT_EQ(*LoadFile(fits, 10), "ok");
}

TEST(Hashing, DigestsOfFilesAndBytes) {
  ScratchFolder scratch;
  struct Case {
    std::string bytes;
    std::wstring hex;
  };
  // The lengths sit at and just past 4096 and 65536 bytes. Only the two short cases carry a hex
  // digest; the others are checked against HashBytes.
  const Case cases[] = {
      {"", L"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(4096, 'a'), L""},
      {std::string(4097, 'a'), L""},
      {std::string(65536, 'b'), L""},
      {std::string(65537, 'b'), L""},
      {std::string(3 * 65536 + 5, 'c'), L""},
  };
  // One hasher for every case in turn, as a scan's threads use theirs: what one file leaves in
  // it must not reach the next, nor a file that could not be read.
  FileHasher reused;
  std::vector<std::wstring> paths;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    const std::wstring path = scratch / testing_support::UniqueName(L"h");
    ASSERT_TRUE(NT_SUCCESS(StoreFile(path, c.bytes)));
    paths.push_back(path);
    const FileHash hash = HashFile(path);
    ASSERT_TRUE(NT_SUCCESS(hash.status));
    EXPECT_EQ(hash.digest, HashBytes(c.bytes));  // reading in blocks gives the same digest
    // Only "" and "abc" have a hex string; the empty one of the longer cases would never match.
    if (c.bytes.size() < 4) {
      EXPECT_EQ(HexDigest(hash.digest), c.hex);
    }
    EXPECT_FALSE(hash.file);  // closed unless asked to keep it
    const FileHash again = reused.Hash(path);
    ASSERT_TRUE(NT_SUCCESS(again.status));
    EXPECT_EQ(again.digest, hash.digest);
  }
  // A missing file gives STATUS_OBJECT_NAME_NOT_FOUND from both the free function and the reused
  // hasher. The reused hasher's empty digest shows that nothing from the file hashed before it
  // leaks out.
  EXPECT_EQ(HashFile(scratch / L"missing").status, STATUS_OBJECT_NAME_NOT_FOUND);
  const FileHash missing = reused.Hash(scratch / L"missing");
  EXPECT_EQ(missing.status, STATUS_OBJECT_NAME_NOT_FOUND);
  EXPECT_TRUE(missing.digest.empty());
  EXPECT_FALSE(NT_SUCCESS(reused.Hash(scratch.Path()).status));  // a folder is no file
  // Backwards, so that each file follows a longer one.
  for (size_t i = paths.size(); i-- > 0;) {
    SCOPED_TRACE(cases[i].bytes.size());
    EXPECT_EQ(reused.Hash(paths[i]).digest, HashBytes(cases[i].bytes));
  }
}

TEST(Hashing, PiecesGiveTheDigestOfTheWhole) {
  std::string bytes(200000, '\0');
  // Each byte is i*7 cut to a char, so the content varies and a piece hashed out of place changes
  // the digest.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  // Where the bytes are cut: never, at the start, inside a SHA-256 block, at a block's end, often.
  const std::vector<std::vector<size_t>> cuts = {{}, {0}, {1}, {63}, {64}, {65}, {100, 100, 5000}, {65536, 131072}};
  for (const std::vector<size_t>& at : cuts) {
    SCOPED_TRACE(at.size() ? at.front() : 0);
    Sha256Stream sha;
    ASSERT_TRUE(NT_SUCCESS(sha.Start()));
    size_t from = 0;
    for (size_t cut : at) {
      ASSERT_TRUE(NT_SUCCESS(sha.Add(bytes.data() + from, static_cast<ULONG>(cut - from))));
      from = cut;
    }
    // The last piece is the rest. For {65536, 131072} that is 200000 - 131072 = 68928 bytes.
    ASSERT_TRUE(NT_SUCCESS(sha.Add(bytes.data() + from, static_cast<ULONG>(bytes.size() - from))));
    Digest digest;
    ASSERT_TRUE(NT_SUCCESS(sha.Finish(digest)));
    EXPECT_EQ(digest, HashBytes(bytes));
  }
  Sha256Stream unstarted;  // a stream that was never started hashes nothing
  Digest none;
  EXPECT_FALSE(NT_SUCCESS(unstarted.Add("x", 1)));
  EXPECT_FALSE(NT_SUCCESS(unstarted.Finish(none)));
  // A failed Finish leaves the digest empty.
  EXPECT_TRUE(none.empty());
}

TEST(Hashing, KeepsTheFileOpenWhenAsked) {
  ScratchFolder scratch;
  const std::wstring path = scratch / L"kept.bin";
  ASSERT_TRUE(NT_SUCCESS(StoreFile(path, "kept")));
  // The second argument asks HashFile to return the opened handle in hash.file.
  FileHash hash = HashFile(path, true);
  ASSERT_TRUE(NT_SUCCESS(hash.status));
  ASSERT_TRUE(hash.file);
  // Reads and writes are shared, deleting is not: the file stays while the handle is held.
  EXPECT_FALSE(DeleteFileW(path.c_str()));
  hash.file.Reset();
  EXPECT_TRUE(DeleteFileW(path.c_str()));
}

TEST(Base64, DecodesOnlyWellFormedText) {
  struct Case {
    std::wstring text;
    bool ok;
    std::string bytes;
  };
  // Only text whose length is a multiple of four, made of the standard alphabet, with at most two
  // '=' and those only at the end, decodes. Empty text, the URL-safe '-' and '_', spaces, and
  // padding in the middle are refused.
  const Case cases[] = {
      {L"YWJj", true, "abc"},
      {L"YWI=", true, "ab"},
      {L"YQ==", true, "a"},
      {L"+/+/", true, "\xfb\xff\xbf"},
      {L"", false, ""},
      {L"YWI", false, ""},
      {L"YQ", false, ""},
      {L"YW-j", false, ""},
      {L"YW_j", false, ""},
      {L"YW j", false, ""},
      {L"Y===", false, ""},
      {L"YW=j", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto decoded = DecodeBase64(c.text);
    // The check is an ASSERT so that a wrong verdict stops the test before the decoded bytes are
    // read.
    ASSERT_EQ(decoded.has_value(), c.ok);
    if (decoded) {
      EXPECT_EQ(*decoded, c.bytes);
    }
  }
}

TEST(FilesSignature, SignedDataIsTheSortedLines) {
  SFileMap files;
  // Each entry is path, url, hash. Only path and hash enter the signed data, one "path:hash\n"
  // line per file.
  files[L"a\\b.dll"] = SFile{L"a\\b.dll", L"u1", L"22"};
  files[L"a.dll"] = SFile{L"a.dll", L"u2", L"11"};
  // The full stop sorts before the backslash, so a.dll's line comes first.
  EXPECT_EQ(FileListSignedData(files), "a.dll:11\na\\b.dll:22\n");
  EXPECT_EQ(FileListSignedData({}), "");
  SFileMap wide;
  wide[L"\u00e9"] = SFile{L"\u00e9", L"", L"h"};
  // The non-ASCII path is signed as its UTF-8 bytes, two bytes for é.
  EXPECT_EQ(FileListSignedData(wide), "\xc3\xa9:h\n");
}

TEST(FilesSignature, ChecksWhatTheSigningToolSigned) {
  const SRelease good = ReleaseOf(LoadDocument(L"release.json"));
  ASSERT_EQ(good.files.size(), 2u);
  EXPECT_TRUE(VerifyFilesSignature(good));
  EXPECT_TRUE(VerifyFilesSignature(ReleaseOf(LoadDocument(L"release-empty.json"))));  // digest of no data
  EXPECT_FALSE(VerifyFilesSignature(ReleaseOf(LoadDocument(L"release-other-key.json"))));
  // The signing tool and the check agree on code-unit order, escapes, raw bytes and repeats.
  const SRelease unicode = ReleaseOf(LoadDocument(L"release-unicode.json"));
  EXPECT_EQ(unicode.files.size(), 5u);
  EXPECT_TRUE(VerifyFilesSignature(unicode));

  struct Change {
    const char* what;
    void (*apply)(SRelease&);
    bool valid;
  };
  // These changes map out what the signature covers: each file's path and hash, but not the
  // version, the update number or the url.
  const Change changes[] = {
      {"version and update number are not covered", [](SRelease& r) { r.version = L"9"; r.update = 99; }, true},
      {"one hash changed", [](SRelease& r) { r.files[L"a.dll"].hash[0] ^= 1; }, false},
      {"a hash in upper case never matches",
       [](SRelease& r) { for (auto& c : r.files[L"a.dll"].hash) c = towupper(c); }, false},
      {"one path changed", [](SRelease& r) {
         // The map is keyed by path, so renaming needs an erase and a reinsert. Changing only the
         // case to "A.dll" fails, so paths are compared case by case.
         SFile f = r.files[L"a.dll"];
         r.files.erase(L"a.dll");
         f.path = L"A.dll";
         r.files[f.path] = f;
       }, false},
      {"a file dropped", [](SRelease& r) { r.files.erase(L"a.dll"); }, false},
      {"url changed: not covered", [](SRelease& r) { r.files[L"a.dll"].url = L"https://elsewhere/"; }, true},
      {"one signature byte changed", [](SRelease& r) { r.signature[5] = r.signature[5] == L'A' ? L'B' : L'A'; }, false},
      {"padding removed", [](SRelease& r) { r.signature.resize(r.signature.size() - 2); }, false},
      {"a foreign character", [](SRelease& r) { r.signature[10] = L'*'; }, false},
      {"empty signature", [](SRelease& r) { r.signature.clear(); }, false},
      {"r and s zero", [](SRelease& r) { r.signature = std::wstring(85, L'A') + L"A=="; }, false},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    // Each change starts from a fresh copy of good, so changes never add up.
    SRelease changed = good;
    change.apply(changed);
    EXPECT_EQ(VerifyFilesSignature(changed), change.valid);
  }
}

TEST(FilesSignature, OnlyListsWhoseLinesSayOneThingAreSignable) {
  const std::wstring hash = L"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  struct Case {
    const char* what;
    std::wstring path, hash;
    bool signable;
  };
  // A hash must be exactly 64 ASCII hex digits. A path must be non-empty, free of ':', line feeds,
  // NUL and DEL, and hold only paired surrogates with the high one first. This keeps each
  // "path:hash" line meaning one entry.
  const Case cases[] = {
      {"plain", L"a\\b.dll", hash, true},
      {"upper-case hash passes here (and never matches a file)", L"a.dll", L"0123456789ABCDEF" + hash.substr(16), true},
      {"a surrogate pair", L"\xD83D\xDE00.dll", hash, true},
      {"U+FFFD itself", L"\xFFFD.dll", hash, true},
      {"spaces and non-ASCII", L"Program Files\\\u00e9 x.dll", hash, true},
      {"hash with a line feed and a second line", L"a.dll", hash + L"\na.dll:" + hash, false},
      {"hash 63 characters", L"a.dll", hash.substr(1), false},
      {"hash 65 characters", L"a.dll", hash + L"0", false},
      {"hash with a non-hexadecimal letter", L"a.dll", L"g" + hash.substr(1), false},
      {"hash with a full-width digit", L"a.dll", L"\xFF10" + hash.substr(1), false},
      {"empty hash", L"a.dll", L"", false},
      {"empty path", L"", hash, false},
      {"path with ':'", L"a.dll:" + hash.substr(0, 8), hash, false},
      {"path with a line feed", L"a\n.dll", hash, false},
      {"path with a NUL", std::wstring(L"a\0.dll", 6), hash, false},
      {"path with DEL", L"a\x7F.dll", hash, false},
      {"lone high surrogate", L"\xD800.dll", hash, false},
      {"lone high surrogate at the end", L"a.dll\xD800", hash, false},
      {"lone low surrogate", L"\xDC00.dll", hash, false},
      {"surrogates in the wrong order", L"\xDE00\xD83D.dll", hash, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsSignableFile(SFile{c.path, L"", c.hash}), c.signable);
  }
}

TEST(FilesSignature, OneSignedListNeverStandsForAnother) {
  // Regression: a one-entry list whose hash held a line feed and a second "path:hash" was
  // signed by the same bytes as the two-entry list, so it verified with that list's signature.
  const SRelease two = ReleaseOf(LoadDocument(L"release.json"));
  ASSERT_TRUE(VerifyFilesSignature(two));
  SRelease one;
  one.signature = two.signature;
  const SFile& a = two.files.at(L"a.dll");
  const SFile& b = two.files.at(L"a\\b.dll");
  // This single entry's hash carries a line feed and b's whole line, so its signed bytes equal
  // those of the two-entry list.
  one.files[a.path] = SFile{a.path, a.url, a.hash + L"\n" + b.path + L":" + b.hash};
  // The ASSERT proves the bytes are identical, so only the signability check can reject the
  // one-entry list.
  ASSERT_EQ(FileListSignedData(one.files), FileListSignedData(two.files));
  EXPECT_FALSE(VerifyFilesSignature(one));

  // Regression: unpaired surrogates were converted to U+FFFD, so a path holding one verified
  // with the signature of the path holding U+FFFD itself.
  const SRelease replacement = ReleaseOf(LoadDocument(L"release-replacement.json"));
  ASSERT_TRUE(VerifyFilesSignature(replacement));
  // D800 is a lone high surrogate and DFFF a lone low one; each becomes the path of the release's
  // first file.
  for (const std::wstring& path : {std::wstring(L"\xD800.dll"), std::wstring(L"\xDFFF.dll")}) {
    SCOPED_TRACE(static_cast<unsigned>(path[0]));
    SRelease lone = replacement;
    SFile file = lone.files.begin()->second;
    lone.files.clear();
    file.path = path;
    lone.files[path] = file;
    EXPECT_FALSE(VerifyFilesSignature(lone));
  }
}

TEST(FilesSignature, AddonVariantsAreSignedUnderTheirOwnKeys) {
  const JsonValue document = LoadDocument(L"addons.json");
  const JsonValue& addon = (*document.Member(L"list")->Items())[0];
  for (const std::wstring filesKey : {L"files", L"files-x64"}) {
    SCOPED_TRACE(std::string(filesKey.begin(), filesKey.end()));
    JsonValue variant;
    // Each variant's list is placed under "files" in a fresh document for FilesOf. Its signature
    // is read from the same key plus "-sig".
    variant.data = JsonObject{{L"files", *addon.Member(filesKey)}};
    const std::wstring signature = addon.Member(filesKey + L"-sig")->String();
    EXPECT_TRUE(VerifyFilesSignature(FilesOf(variant), signature));
  }
  // Each signature covers its own list only.
  JsonValue base;
  base.data = JsonObject{{L"files", *addon.Member(L"files")}};
  // The base list checked against the x64 list's signature fails.
  EXPECT_FALSE(VerifyFilesSignature(FilesOf(base), addon.Member(L"files-x64-sig")->String()));
}

TEST(FileSignature, DetachedSignatures) {
  ScratchFolder scratch;
  const std::wstring payload = SignedFolder() + L"\\payload.bin";
  struct Case {
    const char* what;
    std::string signature;
    bool valid;
  };
  // The detached signature is 64 raw bytes, not Base64 text.
  const std::string good = ReadBytes(payload + L".sig");
  ASSERT_EQ(good.size(), 64u);
  std::string flipped = good;
  // Flipping the lowest bit of byte 40 gives a signature of the right size that no longer matches.
  flipped[40] ^= 0x01;
  const Case cases[] = {
      {"valid", good, true},
      {"one byte changed", flipped, false},
      {"signed by another key", ReadBytes(SignedFolder() + L"\\payload-other-key.sig"), false},
      {"signature of other data", ReadBytes(SignedFolder() + L"\\payload-other-data.sig"), false},
      {"r and s zero", std::string(64, '\0'), false},
      {"empty", "", false},
      {"cut short", good.substr(0, 63), false},
      {"one byte over the limit", good + std::string(kSignatureLimit + 1 - good.size(), '\0'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring sig = scratch / testing_support::UniqueName(L"sig");
    // Each case writes its signature to a new file name, so no case reads another case's file.
    ASSERT_TRUE(NT_SUCCESS(StoreFile(sig, c.signature)));
    EXPECT_EQ(VerifyFileSignature(payload, sig), c.valid);
  }
  EXPECT_TRUE(VerifyFileSignature(payload));  // payload.bin.sig beside it
  // A missing signature file reads as invalid.
  EXPECT_FALSE(VerifyFileSignature(payload, scratch / L"missing.sig"));
  // One changed byte of the file itself.
  std::string changed = ReadBytes(payload);
  changed[0] ^= 0x01;
  const std::wstring copy = scratch / L"payload.bin";
  ASSERT_TRUE(NT_SUCCESS(StoreFile(copy, changed)));
  // The good signature checked against a copy with one changed byte fails.
  EXPECT_FALSE(VerifyFileSignature(copy, payload + L".sig"));
}

}  // namespace
