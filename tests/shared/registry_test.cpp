/*
 * Checks ReadRegistryString and ReadRegistryDword against values written under a fresh key. The
 * cases cover type mismatches, the string size limit and the 32-bit and 64-bit views of
 * HKEY_LOCAL_MACHINE. TestKey creates its key in the constructor in the view it was given. Its
 * destructor closes the handle and deletes the key in that same view.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "shared/handles.h"
#include "shared/registry.h"
#include "tests/support/scratch.h"

using namespace shared;  // the platform layer under test

namespace {

// A key of this test alone, removed at the end.
class TestKey {
 public:
  // A unique name keeps separate runs and tests from sharing a key. The view flag is OR-ed into
  // the access so the key lands in the chosen tree.
  TestKey(HKEY root, REGSAM view)
      : root_(root), view_(view), path_(L"Software\\VelmoraDodududiTests\\" + testing_support::UniqueName(L"k")) {
    RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view_, nullptr, key_.Put(), nullptr);
  }
  ~TestKey() {
    // The handle is closed first, and the delete passes the same view, because a key made in one
    // view is only found there.
    key_.Reset();
    RegDeleteKeyExW(root_, path_.c_str(), view_, 0);
  }
  const std::wstring& Path() const { return path_; }
  void Set(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    RegSetValueExW(key_.Get(), name, 0, type, static_cast<const BYTE*>(data), size);
  }
  void SetString(const wchar_t* name, const std::wstring& value, DWORD type = REG_SZ) {
    // The size counts the terminating null, so an empty string is stored as 2 bytes and 2046
    // characters as 4094.
    Set(name, type, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  void SetDword(const wchar_t* name, DWORD value) { Set(name, REG_DWORD, &value, sizeof value); }

 private:
  HKEY root_;
  REGSAM view_;
  std::wstring path_;
  UniqueKey key_;
};

TEST(Registry, StringsAndDwordsWithTypeMismatches) {
  TestKey key(HKEY_CURRENT_USER, 0);
  key.SetString(L"Text", L"D:/Games/Steam/steam.exe");
  key.SetString(L"Expand", L"%SystemDrive%\\Steam", REG_EXPAND_SZ);
  key.SetString(L"Empty", L"");
  key.SetDword(L"Number", 7);
  // 2046 characters read back but 2047 do not. The longer value must give empty text, not a cut
  // string.
  key.SetString(L"Fits", std::wstring(2046, L'a'));
  key.SetString(L"TooLong", std::wstring(2047, L'a'));

  struct StringCase {
    const wchar_t* name;
    std::wstring expected;
  } strings[] = {
      {L"Text", L"D:/Games/Steam/steam.exe"},
      {L"Expand", L"%SystemDrive%\\Steam"},  // left unexpanded
      {L"Empty", L""},
      {L"Number", L""},  // a REG_DWORD is not text
      {L"Missing", L""},
      {L"Fits", std::wstring(2046, L'a')},
      {L"TooLong", L""},
  };
  for (const StringCase& c : strings) {
    // The trace shows the expected length, which tells the empty and long cases apart.
    SCOPED_TRACE(testing::Message() << "string " << static_cast<int>(c.expected.size()));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key.Path(), c.name), c.expected);
  }

  struct DwordCase {
    const wchar_t* name;
    DWORD expected;
  } dwords[] = {
      {L"Number", 7},
      {L"Text", 99},  // a REG_SZ gives the fallback
      {L"Missing", 99},
  };
  for (const DwordCase& c : dwords) {
    SCOPED_TRACE(testing::Message() << "dword " << c.expected);
    // 99 is the fallback, returned both for a missing value and for one that is not a REG_DWORD.
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, key.Path(), c.name, 99), c.expected);
  }
  // A missing key gives the same results as a missing value.
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key.Path() + L"\\NoSuchKey", L"Text"), L"");
  EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, key.Path() + L"\\NoSuchKey", L"Number", 5), 5u);
}

TEST(Registry, ViewsOfTheLocalMachineKeys) {
  // A 64-bit program sees the 64-bit view by default; the 32-bit view is a separate tree.
  TestKey only32(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY);
  only32.SetString(L"InstallPath", L"C:\\Program Files (x86)\\Steam");
  only32.SetDword(L"Version", 32);
  EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, only32.Path(), L"InstallPath", RegistryView::Bits32),
            L"C:\\Program Files (x86)\\Steam");
  // Read without a view, the value is missing just as with the explicit 64-bit view.
  EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, only32.Path(), L"InstallPath", RegistryView::Bits64), L"");
  EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, only32.Path(), L"InstallPath"), L"");
  EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, only32.Path(), L"Version", 0, RegistryView::Bits32), 32u);
  // The DWORD reader takes the same default view, so it returns the fallback 0.
  EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, only32.Path(), L"Version", 0), 0u);

  // The reverse case: a key only in the 64-bit view is found by a read that names no view.
  TestKey only64(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY);
  only64.SetString(L"InstallPath", L"C:\\Steam64");
  EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, only64.Path(), L"InstallPath", RegistryView::Bits64),
            L"C:\\Steam64");
  EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, only64.Path(), L"InstallPath"), L"C:\\Steam64");
  EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, only64.Path(), L"InstallPath", RegistryView::Bits32), L"");
}

}  // namespace
