/*
 * Reads a window the way a screen reader does. ClientObject gets the window's IAccessible,
 * ReadChild asks it for one child's texts, role, state and screen rectangle, and ReadChildren
 * repeats that for each id from 1 to the child count. Every call passes its id as a VARIANT built
 * by Child.
 */
#include "tests/support/accessible_reader.h"

#include <gtest/gtest.h>

namespace testing_support {

VARIANT Child(long id) {
  VARIANT v = {};
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

ui::UniqueCom<IAccessible> ClientObject(HWND window) {
  ui::UniqueCom<IAccessible> object;
  const HRESULT hr =
      AccessibleObjectFromWindow(window, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(object.Put()));
  EXPECT_EQ(hr, S_OK);
  return object;
}

// Calls the given getter through the member pointer and ignores its HRESULT. A BSTR left null
// becomes an empty string.
std::wstring ReadText(HRESULT (IAccessible::*get)(VARIANT, BSTR*), IAccessible* object, long id) {
  UniqueBstr text;
  (object->*get)(Child(id), text.Put());
  return text ? std::wstring(text.Get()) : std::wstring();
}

ChildRead ReadChild(IAccessible* object, long id) {
  ChildRead read;
  // get_accChild is asked only of children, so for CHILDID_SELF the field keeps E_FAIL.
  if (id != CHILDID_SELF) {
    ui::UniqueCom<IDispatch> child;
    read.child = object->get_accChild(Child(id), child.Put());
    read.isObject = child.Valid();
  }
  read.name = ReadText(&IAccessible::get_accName, object, id);
  read.description = ReadText(&IAccessible::get_accDescription, object, id);
  read.defaultAction = ReadText(&IAccessible::get_accDefaultAction, object, id);
  UniqueVariant role, state;
  EXPECT_EQ(object->get_accRole(Child(id), role.Put()), S_OK);
  EXPECT_EQ(object->get_accState(Child(id), state.Put()), S_OK);
  // An answer that is not VT_I4 is recorded as -1 instead of being read as a number.
  read.role = role.Get().vt == VT_I4 ? role.Get().lVal : -1;
  read.state = state.Get().vt == VT_I4 ? state.Get().lVal : -1;
  LONG x = 0, y = 0, w = 0, h = 0;
  EXPECT_EQ(object->accLocation(&x, &y, &w, &h, Child(id)), S_OK);
  // accLocation gives left, top, width and height, which become a RECT; for example x=10 and w=50
  // give right=60.
  read.screen = {x, y, x + w, y + h};
  return read;
}

std::vector<ChildRead> ReadChildren(IAccessible* object) {
  LONG count = 0;
  EXPECT_EQ(object->get_accChildCount(&count), S_OK);
  std::vector<ChildRead> children;
  // Ids start at 1 because 0 is CHILDID_SELF, the object itself.
  for (long id = 1; id <= count; ++id) children.push_back(ReadChild(object, id));
  return children;
}

}  // namespace testing_support
