#include <gtest/gtest.h>

#include "tests/support/scratch.h"
#include "tests/updater/freshen_test_support.h"
#include "updater/system/native_file.h"
#include "updater/transfer/http.h"

using namespace freshen;
using freshen_testing::PatternBytes;
using freshen_testing::ServerRoot;

namespace {

const char kNotFoundBody[] =
    "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>"
    "<body><h1>Not Found</h1><p>The requested file is not here.</p></body></html>\n";

TEST(FetchUrl, BodyBytesAreExact) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{4096}, size_t{4097}, size_t{50} * 1024 * 1024}) {
    SCOPED_TRACE(size);
    auto body = FetchUrl(L"https://localhost/bytes/" + std::to_wstring(size));
    ASSERT_TRUE(body);
    ASSERT_EQ(body->size(), size);
    EXPECT_TRUE(*body == PatternBytes(size));
    EXPECT_EQ(body->c_str()[size], '\0');
  }
}

TEST(FetchUrl, ServesFilesAndEmptyBodies) {
  const std::wstring name = testing_support::UniqueName(L"served") + L".bin";
  const std::string bytes("file\0bytes\xff", 11);
  ASSERT_TRUE(NT_SUCCESS(StoreFile(ServerRoot() + L"\\" + name, bytes)));
  auto body = FetchUrl(L"https://localhost/" + name + L"?ignored=1");
  ASSERT_TRUE(body);
  EXPECT_EQ(*body, bytes);
  auto altered = FetchUrl(L"https://LOCALHOST/altered/" + name);
  ASSERT_TRUE(altered);
  EXPECT_NE(*altered, bytes);
  DeleteFileW((ServerRoot() + L"\\" + name).c_str());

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
      EXPECT_TRUE(*body == PatternBytes(body->size()));
      EXPECT_LE(body->size(), c.limit);
    }
  }
}

TEST(FetchUrl, TheAnnouncedLengthIsOnlyAHint) {
  // Regression: the room made for an announced body was capped at 1 GB, so a server that
  // announced 4 GB and sent ten bytes had the utility take a gigabyte for them.
  const auto body = FetchUrl(L"https://localhost/announce/4294967295/10");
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
  EXPECT_EQ(kReserveCap, size_t{64} * 1024 * 1024);
  EXPECT_EQ(kQueryAnswerLimit, size_t{16} * 1024 * 1024);
}

TEST(SplitUrl, HostAndPath) {
  struct Case {
    std::wstring url;
    bool ok;
    std::wstring host, path;
  };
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
