/*
 * Tests the HTTPS transfer functions against the test server on localhost, whose routes (/bytes/N,
 * /empty, /status/N, /announce/A/N, /altered/ and files stored under ServerRoot) give known
 * answers. FetchUrl and FetchPath accept any body that arrives. The served variants accept only
 * 2xx answers, and DownloadToFile writes a size-limited, hash-checked body and leaves no .partial
 * file afterward. SplitUrl and BodyReserve are checked directly, along with the two size
 * constants. Tests that store files under ServerRoot delete them when they finish.
 */
#include <gtest/gtest.h>

#include "tests/support/scratch.h"
#include "tests/updater/freshen_test_support.h"
#include "updater/crypto/hash.h"
#include "updater/system/native_file.h"
#include "updater/transfer/http.h"

using namespace freshen;
using freshen_testing::PatternBytes;
using freshen_testing::ServerRoot;

namespace {

// This is the exact page the server sends for a missing path, and AnErrorPageIsABody compares
// against it byte for byte.
const char kNotFoundBody[] =
    "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>"
    "<body><h1>Not Found</h1><p>The requested file is not here.</p></body></html>\n";

TEST(FetchUrl, BodyBytesAreExact) {
  // 0 and 1 are the smallest bodies, 4096 and 4097 sit on either side of 4096, and 50 MB takes
  // many reads to arrive.
  for (size_t size : {size_t{0}, size_t{1}, size_t{4096}, size_t{4097}, size_t{50} * 1024 * 1024}) {
    SCOPED_TRACE(size);
    auto body = FetchUrl(L"https://localhost/bytes/" + std::to_wstring(size));
    ASSERT_TRUE(body);
    ASSERT_EQ(body->size(), size);
    EXPECT_TRUE(*body == PatternBytes(size));
    // The byte just past the body must read as NUL through c_str, and this holds for the empty
    // body too.
    EXPECT_EQ(body->c_str()[size], '\0');
  }
}

TEST(FetchUrl, ServesFilesAndEmptyBodies) {
  const std::wstring name = testing_support::UniqueName(L"served") + L".bin";
  // The length 11 is passed explicitly, because otherwise the literal would end at its embedded
  // NUL. The NUL and the 0xff byte catch a body that was cut short or had high bytes altered.
  const std::string bytes("file\0bytes\xff", 11);
  ASSERT_TRUE(NT_SUCCESS(StoreFile(ServerRoot() + L"\\" + name, bytes)));
  // The query string must not change which file is served.
  auto body = FetchUrl(L"https://localhost/" + name + L"?ignored=1");
  ASSERT_TRUE(body);
  EXPECT_EQ(*body, bytes);
  // The host is uppercase and the route is /altered/, so the fetch must still succeed even though
  // the bytes differ from the stored file.
  auto altered = FetchUrl(L"https://LOCALHOST/altered/" + name);
  ASSERT_TRUE(altered);
  EXPECT_NE(*altered, bytes);
  DeleteFileW((ServerRoot() + L"\\" + name).c_str());

  // FetchPath takes the host and the path separately, and an empty body still comes back as a
  // value rather than as a failure.
  auto empty = FetchPath(L"localhost", L"/empty");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 0u);
  EXPECT_EQ(empty->c_str()[0], '\0');
}

TEST(FetchUrl, AnErrorPageIsABody) {
  auto body = FetchUrl(L"https://localhost/no/such/file");
  ASSERT_TRUE(body);
  EXPECT_EQ(*body, kNotFoundBody);
}

TEST(FetchUrl, FailuresGiveNothing) {
  struct Case {
    const char* what;
    std::wstring url;
  };
  // The cases cover both kinds of failure: connections that never yield an answer, and URLs
  // rejected before any request (too short, no path slash, or a scheme other than https). Each
  // must give an empty result.
  const Case cases[] = {
      {"nothing listens there", L"https://127.0.0.3/bytes/1"},
      {"the certificate chains to no trusted root", L"https://127.0.0.1/bytes/1"},
      {"a port is passed with the host and does not connect", L"https://localhost:443/bytes/1"},
      {"exactly eight characters", L"https://"},
      {"no slash after the host", L"https://localhost"},
      {"shorter than the scheme", L"https:/"},
      // Regression: the first eight characters used to be skipped unread, so this went to the
      // host "/localho" (or whatever the path began with).
      {"another scheme is refused, not skipped", L"http://localhost/bytes/1"},
      {"no scheme at all", L"localhost/bytes/1/x/y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(FetchUrl(c.url));
  }
}

TEST(FetchUrl, ABodyBeyondTheLimitIsAFailedFetch) {
  struct Case {
    std::wstring path;
    size_t limit;
    bool ok;
  };
  // A body of exactly the limit is accepted and one byte more is refused. So /bytes/1000 passes
  // with limit 1000 and fails with 999, and a limit of 0 admits only /empty.
  const Case cases[] = {
      {L"/bytes/1000", 1000, true},
      {L"/bytes/1000", 999, false},
      {L"/bytes/1", 0, false},
      {L"/empty", 0, true},
      {L"/bytes/" + std::to_wstring(kQueryAnswerLimit), kQueryAnswerLimit, true},
      {L"/bytes/" + std::to_wstring(kQueryAnswerLimit + 1), kQueryAnswerLimit, false},
      {L"/bytes/3000000", kNoFetchLimit, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()) + " limit " + std::to_string(c.limit));
    const auto body = FetchUrl(L"https://localhost" + c.path, c.limit);
    ASSERT_EQ(body.has_value(), c.ok);
    if (body) {
      // An accepted body must still be the pattern of its own length and must not exceed the
      // limit.
      EXPECT_TRUE(*body == PatternBytes(body->size()));
      EXPECT_LE(body->size(), c.limit);
    }
  }
}

TEST(FetchUrl, TheAnnouncedLengthIsOnlyAHint) {
  // Regression: the room made for an announced body was capped at 1 GB, so a server that
  // announced 4 GB and sent ten bytes had the utility take a gigabyte for them.
  const auto body = FetchUrl(L"https://localhost/announce/4294967295/10");
  // The answer may be absent, since only 10 of the 4294967295 announced bytes arrive; what matters
  // is that any body returned reserved no more than kReserveCap.
  if (body) {
    EXPECT_LE(body->size(), 10u);
    EXPECT_LE(body->capacity(), kReserveCap);
  }
  // Room is never made beyond the caller's limit or the cap.
  struct Case {
    unsigned long long announced;
    size_t limit;
    size_t reserve;
  };
  // BodyReserve gives the smallest of announced, limit and kReserveCap. For example, 0xFFFFFFFF
  // with kQueryAnswerLimit gives 16 MB because that is below the 64 MB cap, and 100 with limit 10
  // gives 10.
  const Case cases[] = {
      {0, kNoFetchLimit, 0},
      {4096, kNoFetchLimit, 4096},
      {kReserveCap, kNoFetchLimit, kReserveCap},
      {kReserveCap + 1, kNoFetchLimit, kReserveCap},
      {0xFFFFFFFFull, kNoFetchLimit, kReserveCap},
      {0xFFFFFFFFull, kQueryAnswerLimit, kQueryAnswerLimit},
      {100, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.announced);
    EXPECT_EQ(BodyReserve(c.announced, c.limit), c.reserve);
  }
  // Pinning both constants makes any change to their values show up here.
  EXPECT_EQ(kReserveCap, size_t{64} * 1024 * 1024);
  EXPECT_EQ(kQueryAnswerLimit, size_t{16} * 1024 * 1024);
}

TEST(FetchServedUrl, OnlyASuccessStatusServesTheResource) {
  // FetchUrl gives whatever body came; the served fetches take only 2xx answers, so that an
  // error page is never taken for the resource asked for.
  struct Case {
    const char* why;
    std::wstring path;
    bool served;
  };
  const Case cases[] = {
      {"200 with a body", L"/status/200", true},
      {"201 is a success too", L"/status/201", true},
      {"204 without a body", L"/status/204", true},
      {"the last 2xx", L"/status/299", true},
      {"not modified", L"/status/304", false},
      {"the server's 404 page", L"/no/such/file", false},
      {"forbidden", L"/status/403", false},
      {"a server failure", L"/status/500", false},
      {"unavailable, though it carries the very bytes of a file", L"/status/503/bytes-file.bin", false},
  };
  // The same file is reached both through /status/503/ and through a plain fetch (the carried
  // check below), so the two paths can be told apart only by status.
  ASSERT_TRUE(NT_SUCCESS(StoreFile(ServerRoot() + L"\\bytes-file.bin", PatternBytes(99))));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::wstring url = L"https://localhost" + c.path;
    EXPECT_EQ(FetchServedUrl(url).has_value(), c.served);
    EXPECT_EQ(FetchServedPath(L"localhost", c.path).has_value(), c.served);
    // Every case, failures included, must still yield a body from FetchUrl.
    EXPECT_TRUE(FetchUrl(url).has_value()) << "an answer of any status is a body to FetchUrl";
  }
  const auto carried = FetchUrl(L"https://localhost/status/503/bytes-file.bin");
  ASSERT_TRUE(carried);
  EXPECT_TRUE(*carried == PatternBytes(99));
  EXPECT_FALSE(FetchServedUrl(L"https://127.0.0.3/bytes/1")) << "no answer at all";
  DeleteFileW((ServerRoot() + L"\\bytes-file.bin").c_str());
}

// Hashes the pattern of the given size. PatternHash(4999) therefore never matches the 5000-byte
// body, which is how the wrong-hash case is built.
std::wstring PatternHash(size_t size) { return HexDigest(HashBytes(PatternBytes(size))); }

TEST(DownloadToFile, WritesOnlyAWholeRightBody) {
  testing_support::ScratchFolder scratch;
  const std::string before = "the file as it was";
  struct Case {
    const char* why;
    std::wstring path;
    std::wstring hash;
    unsigned long long limit;
    FileDownload result;
    size_t written;  // pattern bytes the target holds afterwards; npos: as it was
  };
  // npos marks a case whose target must keep its earlier contents.
  constexpr size_t kAsItWas = std::string::npos;
  const Case cases[] = {
      {"a body with its hash", L"/bytes/5000", PatternHash(5000), kFileDownloadLimit, FileDownload::Done, 5000},
      {"no hash asked for", L"/bytes/70", L"", kFileDownloadLimit, FileDownload::Done, 70},
      {"an empty body", L"/empty", PatternHash(0), kFileDownloadLimit, FileDownload::Done, 0},
      {"a body in several read pieces", L"/bytes/3000000", PatternHash(3000000), kFileDownloadLimit,
       FileDownload::Done, 3000000},
      {"exactly at the limit", L"/bytes/1000", L"", 1000, FileDownload::Done, 1000},
      {"a wrong hash", L"/bytes/5000", PatternHash(4999), kFileDownloadLimit, FileDownload::BadHash, kAsItWas},
      {"one byte beyond the limit", L"/bytes/1001", L"", 1000, FileDownload::Failed, kAsItWas},
      {"an announced length beyond the limit", L"/bytes/3000000", L"", 2000000, FileDownload::Failed, kAsItWas},
      // Regression: an error page was saved under the requested name.
      {"the server's 404 page", L"/no/such/file", L"", kFileDownloadLimit, FileDownload::Failed, kAsItWas},
      {"an error status carrying the right bytes", L"/status/503/bytes-file.bin", PatternHash(40),
       kFileDownloadLimit, FileDownload::Failed, kAsItWas},
  };
  // The 40-byte file is served only behind a 503 status, so its correct hash must still not make
  // the download succeed.
  ASSERT_TRUE(NT_SUCCESS(StoreFile(ServerRoot() + L"\\bytes-file.bin", PatternBytes(40))));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::wstring target = scratch / L"target.bin";
    // The target is rewritten with its earlier contents before every case, so a failed case can be
    // checked for leaving it untouched.
    ASSERT_TRUE(NT_SUCCESS(StoreFile(target, before)));
    EXPECT_EQ(DownloadToFile(L"https://localhost" + c.path, target, c.hash, c.limit), c.result);
    const std::string now = testing_support::ReadBytes(target);
    if (c.written == kAsItWas) {
      EXPECT_EQ(now, before);
    } else {
      EXPECT_TRUE(now == PatternBytes(c.written)) << now.size() << " bytes";
    }
    // Whatever the outcome, no .partial file may remain next to the target.
    EXPECT_EQ(GetFileAttributesW((target + L".partial").c_str()), INVALID_FILE_ATTRIBUTES) << "a partial file stayed";
  }
  DeleteFileW((ServerRoot() + L"\\bytes-file.bin").c_str());
}

TEST(DownloadToFile, FailuresLeaveNothingBehind) {
  testing_support::ScratchFolder scratch;
  struct Case {
    const char* why;
    std::wstring url;
    std::wstring target;
  };
  // The cases are a failed connection, a URL that SplitUrl refuses, and three targets that cannot
  // be written: a name ending in a backslash, an existing folder, and a path whose parent folder
  // is missing.
  const Case cases[] = {
      {"nothing listens there", L"https://127.0.0.3/bytes/1", scratch / L"a.bin"},
      {"a URL that cannot be split", L"https://localhost", scratch / L"b.bin"},
      {"a target that names no file", L"https://localhost/bytes/1", scratch.Path() + L"\\"},
      {"a folder in the target's place", L"https://localhost/bytes/1", scratch.Path()},
      {"a folder that does not exist", L"https://localhost/bytes/1", scratch / L"missing\\c.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(DownloadToFile(c.url, c.target, L""), FileDownload::Failed);
    EXPECT_EQ(GetFileAttributesW((c.target + L".partial").c_str()), INVALID_FILE_ATTRIBUTES);
  }
  EXPECT_EQ(GetFileAttributesW((scratch / L"a.bin").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW((scratch / L"b.bin").c_str()), INVALID_FILE_ATTRIBUTES);
  // The case that aimed at the scratch folder itself must leave that folder in place as a folder.
  EXPECT_NE(GetFileAttributesW(scratch.Path().c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u) << "the folder stays";
}

TEST(DownloadToFile, APartialFileLeftBeforeIsReplaced) {
  // A run that ended halfway leaves its partial file; the next download starts a new one.
  testing_support::ScratchFolder scratch;
  const std::wstring target = scratch / L"left.bin";
  // A stale partial file is placed first, and the download must still succeed, replace it and
  // leave none behind.
  ASSERT_TRUE(NT_SUCCESS(StoreFile(target + L".partial", "stale bytes of an earlier run")));
  EXPECT_EQ(DownloadToFile(L"https://localhost/bytes/300", target, PatternHash(300)), FileDownload::Done);
  EXPECT_TRUE(testing_support::ReadBytes(target) == PatternBytes(300));
  EXPECT_EQ(GetFileAttributesW((target + L".partial").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(DownloadToFile, ATransferCutShortIsNoFile) {
  // The server announces 100000 bytes, sends 10 and closes: what arrived is not the file.
  testing_support::ScratchFolder scratch;
  const std::wstring target = scratch / L"short.bin";
  // 100000 bytes are announced but only 10 are sent, so the result is Failed and neither the
  // target nor a partial file exists.
  EXPECT_EQ(DownloadToFile(L"https://localhost/announce/100000/10", target, L""), FileDownload::Failed);
  EXPECT_EQ(GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW((target + L".partial").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(SplitUrl, HostAndPath) {
  struct Case {
    std::wstring url;
    bool ok;
    std::wstring host, path;
  };
  // The scheme is matched without regard to case, a port stays part of the host, an empty host is
  // accepted, and everything from the first slash after the host (query included) is the path. A
  // URL with no path, or with any scheme other than https, is refused.
  const Case cases[] = {
      {L"https://localhost/a/b?c=/d", true, L"localhost", L"/a/b?c=/d"},
      {L"HTTPS://host/", true, L"host", L"/"},
      {L"https://host:8443/x", true, L"host:8443", L"/x"},
      {L"https:///x", true, L"", L"/x"},
      {L"https://host", false, L"", L""},
      {L"https://", false, L"", L""},
      {L"http://host/x/y", false, L"", L""},
      {L"ftp://ho/st/x", false, L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto parts = SplitUrl(c.url);
    ASSERT_EQ(parts.has_value(), c.ok);
    if (!parts) continue;
    EXPECT_EQ(parts->host, c.host);
    EXPECT_EQ(parts->path, c.path);
  }
}

}  // namespace
