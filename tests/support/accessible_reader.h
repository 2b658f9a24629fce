#pragma once
// Reading a window as a screen reader does: its client object through
// AccessibleObjectFromWindow, and what IAccessible answers of the object and each child.
// The calls a reader cannot do without are expected to succeed (EXPECT), so a failing one
// shows in the test that read it.

#include <windows.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "owners/owner.h"
#include "ui/com.h"

namespace testing_support {

struct BstrTraits {
  using Value = BSTR;
  static Value Invalid() noexcept { return nullptr; }
  static void Close(Value v) noexcept { SysFreeString(v); }
};
using UniqueBstr = owners::Owner<BstrTraits>;

// A VARIANT filled by an IAccessible call; it may hold an interface or a string, so it is
// cleared on every path.
class UniqueVariant {
 public:
  UniqueVariant() noexcept { VariantInit(&value_); }
  ~UniqueVariant() { VariantClear(&value_); }
  UniqueVariant(const UniqueVariant&) = delete;
  UniqueVariant& operator=(const UniqueVariant&) = delete;

  const VARIANT& Get() const noexcept { return value_; }
  // For out-parameters: clears what is held and hands out the slot.
  VARIANT* Put() noexcept {
    VariantClear(&value_);
    return &value_;
  }

 private:
  VARIANT value_;
};

// The id of one child, or of the object itself with CHILDID_SELF, as IAccessible takes it.
VARIANT Child(long id);

// The window's client object; empty (and a failed expectation) when there is none.
ui::UniqueCom<IAccessible> ClientObject(HWND window);

// One of IAccessible's texts (name, description, value, default action) of a child; empty
// when it has none.
std::wstring ReadText(HRESULT (IAccessible::*get)(VARIANT, BSTR*), IAccessible* object, long id);

// What a reader reads of one child, or of the object itself with CHILDID_SELF.
struct ChildRead {
  HRESULT child = E_FAIL;  // get_accChild: S_FALSE for a simple element; not asked of the object itself
  bool isObject = false;   // get_accChild gave an object of its own (an edit field)
  long role = 0;           // -1 when the answer was not a number
  std::wstring name;
  std::wstring description;
  std::wstring defaultAction;
  long state = 0;  // -1 when the answer was not a number
  RECT screen = {};
};

ChildRead ReadChild(IAccessible* object, long id);
// Every child, from id 1 to get_accChildCount.
std::vector<ChildRead> ReadChildren(IAccessible* object);

}  // namespace testing_support
