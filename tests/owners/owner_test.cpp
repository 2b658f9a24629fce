// The owner template with real kernel handles (events), and the empty value of every kind the
// programs hold: what an empty owner holds is what the calls that fill it give on failure.
#include <gtest/gtest.h>

#include <windows.h>

#include <utility>

#include "owners/crypto.h"
#include "owners/internet.h"
#include "owners/kernel.h"
#include "owners/owner.h"

namespace {

using owners::UniqueHandle;

HANDLE NewEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

// Whether the handle still names an open kernel object of this process.
bool IsOpen(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != FALSE;
}

TEST(Owner, ClosesWhatItHoldsExactlyWhenItLetsGo) {
  // Each case starts with `held` owning the first event and the second event open beside it;
  // both are checked before any other handle is made, so a reused value cannot hide a leak.
  struct Case {
    const char* why;
    void (*act)(UniqueHandle& held, HANDLE second);
    bool firstOpen;   // the first event after the step
    int heldAfter;    // what `held` then holds: 0 nothing, 1 the first, 2 the second
  };
  const Case cases[] = {
      {"a reset closes the handle and holds nothing", [](UniqueHandle& held, HANDLE) { held.Reset(); }, false, 0},
      {"a reset to another handle closes the old one and takes the new",
       [](UniqueHandle& held, HANDLE second) { held.Reset(second); }, false, 2},
      {"a release hands the handle out unclosed",
       [](UniqueHandle& held, HANDLE) {
         const HANDLE out = held.Release();
         CloseHandle(out);  // the caller's now; closed here so the case leaks nothing
       },
       false, 0},
      {"moving into another owner hands the handle over and closes nothing",
       [](UniqueHandle& held, HANDLE) {
         UniqueHandle other(std::move(held));
         other.Release();  // kept open for the check: only `held` could have closed it
       },
       true, 0},
      {"a move assignment closes what the target held",
       [](UniqueHandle& held, HANDLE second) { held = UniqueHandle(second); }, false, 2},
      {"a move assignment to itself keeps the handle open",
       [](UniqueHandle& held, HANDLE) {
         UniqueHandle& same = held;
         held = std::move(same);
       },
       true, 1},
      {"Put closes what is held and hands out the empty slot",
       [](UniqueHandle& held, HANDLE second) {
         HANDLE* slot = held.Put();
         EXPECT_EQ(*slot, nullptr);
         *slot = second;  // as an out-parameter is filled
       },
       false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const HANDLE first = NewEvent();
    const HANDLE second = NewEvent();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    UniqueHandle held(first);
    c.act(held, second);
    EXPECT_EQ(IsOpen(first), c.firstOpen);
    const HANDLE expected = c.heldAfter == 1 ? first : c.heldAfter == 2 ? second : nullptr;
    EXPECT_EQ(held.Get(), expected);
    EXPECT_EQ(static_cast<bool>(held), c.heldAfter != 0);
    EXPECT_EQ(held.Valid(), c.heldAfter != 0);
    // Whatever the step left open and unowned is closed here, so no case leaks.
    if (c.firstOpen && c.heldAfter != 1) CloseHandle(first);
    if (c.heldAfter != 2 && IsOpen(second)) CloseHandle(second);
  }
}

TEST(Owner, ClosesWhatItHoldsWhenItEnds) {
  const HANDLE event = NewEvent();
  ASSERT_NE(event, nullptr);
  { const UniqueHandle held(event); }
  EXPECT_FALSE(IsOpen(event));
}

TEST(Owner, EmptyOwnerOfEveryKindHoldsItsFailureValue) {
  struct Case {
    const char* kind;
    const void* empty;
    bool emptyIsValid;
    const void* failure;  // what the calls of that kind give on failure
  };
  const Case cases[] = {
      {"kernel handle (processes, events, native files)", owners::UniqueHandle().Get(),
       owners::UniqueHandle().Valid(), nullptr},
      {"CreateFileW's file", owners::UniqueFile().Get(), owners::UniqueFile().Valid(), INVALID_HANDLE_VALUE},
      {"FindFirstFileW's search", owners::UniqueFind().Get(), owners::UniqueFind().Valid(), INVALID_HANDLE_VALUE},
      {"CreateToolhelp32Snapshot's snapshot", owners::UniqueSnapshot().Get(), owners::UniqueSnapshot().Valid(),
       INVALID_HANDLE_VALUE},
      {"registry key", owners::UniqueRegistryKey().Get(), owners::UniqueRegistryKey().Valid(), nullptr},
      {"service manager and service", owners::UniqueService().Get(), owners::UniqueService().Valid(), nullptr},
      {"loaded library", owners::UniqueLibrary().Get(), owners::UniqueLibrary().Valid(), nullptr},
      {"CommandLineToArgvW's array", owners::UniqueArgv().Get(), owners::UniqueArgv().Valid(), nullptr},
      {"LocalAlloc memory", owners::UniqueLocalMemory().Get(), owners::UniqueLocalMemory().Valid(), nullptr},
      {"CoTaskMemAlloc string", owners::UniqueCoTaskMemString().Get(), owners::UniqueCoTaskMemString().Valid(),
       nullptr},
      {"environment block", owners::UniqueEnvironment().Get(), owners::UniqueEnvironment().Valid(), nullptr},
      {"CNG algorithm", owners::UniqueAlgorithm().Get(), owners::UniqueAlgorithm().Valid(), nullptr},
      {"CNG hash", owners::UniqueHash().Get(), owners::UniqueHash().Valid(), nullptr},
      {"CNG key", owners::UniqueCryptoKey().Get(), owners::UniqueCryptoKey().Valid(), nullptr},
      {"WinHTTP handle", owners::UniqueInternet().Get(), owners::UniqueInternet().Valid(), nullptr},
      {"FileHandle of a failed CreateFileW", owners::FileHandle(INVALID_HANDLE_VALUE).Get(),
       owners::FileHandle(INVALID_HANDLE_VALUE).Valid(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(c.empty, c.failure);
    EXPECT_FALSE(c.emptyIsValid);
  }
}

// A failed call leaves an empty owner, which then closes nothing.
TEST(Owner, FailedCallsLeaveEmptyOwners) {
  const wchar_t* missing = L"C:\\no-such-folder-for-owners\\none.txt";
  owners::UniqueFile file(
      CreateFileW(missing, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_FALSE(file);
  const owners::UniqueHandle handle = owners::FileHandle(
      CreateFileW(missing, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_FALSE(handle);
  WIN32_FIND_DATAW data = {};
  const owners::UniqueFind find(FindFirstFileW(L"C:\\no-such-folder-for-owners\\*", &data));
  EXPECT_FALSE(find);
  owners::UniqueRegistryKey key;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\no-such-key-for-owners", 0, KEY_READ, key.Put()),
            ERROR_SUCCESS);
  EXPECT_FALSE(key);
}

}  // namespace
