// The path of the query sent to the update server.
#include <gtest/gtest.h>

#include "updater/documents/update_query.h"

namespace {

// QueryPath copies each value into the query unescaped, and which values appear depends on the
// action.
TEST(ReleaseQuery, InsertsEveryValueAsItIs) {
  freshen::QueryInput input;
  input.software = L"cloister";
  input.action = L"update";
  input.channel = L"stable";
  input.update = L"4";  // without a version it is not sent
  input.osMajor = 10;
  input.osMinor = 0;
  input.osBuild = 19045;
  input.arch = L"";
  input.locale = L"zh-Hant-TW";
  // An empty arch still leaves the hyphen after the build number in "system". The locale goes
  // through QueryLocale.
  EXPECT_EQ(freshen::QueryPath(input),
            L"/update.php?software=cloister&action=update&channel=stable&system=windows-10.0.19045-&language=zh_Hant-TW");
  // With "modify", both the channel and the version are left out even though they are set.
  input.action = L"modify";
  input.software = L"cloister-addons";
  input.version = L"1.2.3";
  input.locale = L"de";
  EXPECT_EQ(freshen::QueryPath(input),
            L"/update.php?software=cloister-addons&action=modify&system=windows-10.0.19045-&language=de");
  // With "install" and an empty channel, the channel is dropped, while the version and the update
  // number now appear.
  input.action = L"install";
  input.channel = L"";
  input.arch = L"x64";
  EXPECT_EQ(freshen::QueryPath(input),
            L"/update.php?software=cloister-addons&action=install&version=1.2.3&update=4&system=windows-10.0.19045-x64"
            L"&language=de");
  // In these cases only the first hyphen turns into an underscore, and the three-letter "haw"
  // keeps its hyphen.
  EXPECT_EQ(freshen::QueryLocale(L"en-US"), L"en_US");
  EXPECT_EQ(freshen::QueryLocale(L"sr-Latn-RS"), L"sr_Latn-RS");
  EXPECT_EQ(freshen::QueryLocale(L"haw-US"), L"haw-US");
}

}  // namespace
