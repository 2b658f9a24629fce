#include "ui/accessibility.h"

#include <oleacc.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "ui/accessible_tree.h"
#include "ui/page.h"

namespace ui {

namespace {

// oleacc.dll is not one of the libraries Windows always takes from its own folder, so it is
// not imported: it is loaded on the first request from the system folder only, so that a
// library of that name planted beside a downloaded setup program is never loaded. A system
// without it simply gets the default answer. Kept loaded until exit.
struct OleaccFunctions {
  decltype(&LresultFromObject) lresultFromObject = nullptr;
  decltype(&CreateStdAccessibleObject) createStdAccessibleObject = nullptr;
};

const OleaccFunctions& Oleacc() {
  static const OleaccFunctions functions = [] {
    OleaccFunctions f;
    if (HMODULE oleacc = LoadLibraryExW(L"oleacc.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
      f.lresultFromObject = reinterpret_cast<decltype(f.lresultFromObject)>(GetProcAddress(oleacc, "LresultFromObject"));
      f.createStdAccessibleObject =
          reinterpret_cast<decltype(f.createStdAccessibleObject)>(GetProcAddress(oleacc, "CreateStdAccessibleObject"));
    }
    return f;
  }();
  return functions;
}

// The system's own object for a window (its frame, or an edit field's), as the interface asked.
template <typename Interface>
UniqueCom<Interface> StandardObject(HWND window, LONG objectId) {
  UniqueCom<Interface> object;
  if (Oleacc().createStdAccessibleObject) {
    Oleacc().createStdAccessibleObject(window, objectId, __uuidof(Interface), reinterpret_cast<void**>(object.Put()));
  }
  return object;
}
template <typename Interface>
UniqueCom<Interface> StandardWindowObject(HWND window) {
  return StandardObject<Interface>(window, OBJID_WINDOW);
}

HRESULT ReturnText(const std::wstring& text, BSTR* out) {
  if (text.empty()) return S_FALSE;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

void SetLong(VARIANT* out, long value) {
  out->vt = VT_I4;
  out->lVal = value;
}

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Visible direct children (a page's edit fields), with their rectangles in client coordinates.
std::vector<std::pair<HWND, RECT>> ChildWindows(HWND page) {
  std::vector<std::pair<HWND, RECT>> children;
  for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT rect = {};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&rect), 2);
    children.emplace_back(child, rect);
  }
  return children;
}

// A page's edit field as readers are handed it: the field's own system object, named after the
// label the page paints beside it. Windows would take that name from a label control or from
// the accessibility annotation service; the pages paint their labels, and Wine's annotation
// service does not work, so the page's tree answers for its fields. Everything but the name is
// the system object's answer.
class NamedFieldAccessible final : public IAccessible, public IOleWindow {
 public:
  NamedFieldAccessible(UniqueCom<IAccessible> field, HWND window, std::wstring name)
      : field_(std::move(field)), window_(window), name_(std::move(name)) {}

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
    } else if (iid == __uuidof(IOleWindow)) {
      *out = static_cast<IOleWindow*>(this);  // how readers learn which window an object is
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IOleWindow
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = window_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return field_.Get()->GetTypeInfoCount(count); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return field_.Get()->GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override {
    return field_.Get()->GetIDsOfNames(iid, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argument) override {
    return field_.Get()->Invoke(id, iid, locale, flags, parameters, result, exception, argument);
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!name) return E_POINTER;
    if (IsSelf(child) && !name_.empty()) return ReturnText(name_, name);
    return field_.Get()->get_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return field_.Get()->get_accParent(parent); }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override { return field_.Get()->get_accChildCount(count); }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    return field_.Get()->get_accChild(child, object);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return field_.Get()->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    return field_.Get()->get_accDescription(child, description);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    return field_.Get()->get_accRole(child, role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return field_.Get()->get_accState(child, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override { return field_.Get()->get_accHelp(child, help); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return field_.Get()->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return field_.Get()->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focused) override { return field_.Get()->get_accFocus(focused); }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    return field_.Get()->get_accSelection(selection);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return field_.Get()->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override { return field_.Get()->accSelect(flags, child); }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
    return field_.Get()->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    return field_.Get()->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* hit) override { return field_.Get()->accHitTest(x, y, hit); }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return field_.Get()->accDoDefaultAction(child); }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override { return field_.Get()->put_accName(child, name); }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return field_.Get()->put_accValue(child, value);
  }

 private:
  static bool IsSelf(const VARIANT& child) {
    return (child.vt == VT_I4 && child.lVal == CHILDID_SELF) || (child.vt == VT_INT && child.intVal == CHILDID_SELF) ||
           (child.vt == VT_I2 && child.iVal == CHILDID_SELF);
  }

  UniqueCom<IAccessible> field_;
  HWND window_;
  std::wstring name_;
  LONG references_ = 1;
};

// The object a reader is handed for a page's child window: its client area's system object
// (an edit field's is a text field, its value the words typed), under the name of its label.
IDispatch* ChildWindowObject(const AccessibleElement& element) {
  UniqueCom<IAccessible> field = StandardObject<IAccessible>(element.window, OBJID_CLIENT);
  if (!field) return nullptr;
  return static_cast<IAccessible*>(new NamedFieldAccessible(std::move(field), element.window, element.name));
}

}  // namespace

UINT ReaderPressMessage() {
  static const UINT message = RegisterWindowMessageW(L"VelmoraDodududi.ReaderPress");
  return message;
}

// The accessible object of one page's client area. A COM object has to be a class; it keeps
// no state of its own but reads the page's lists on every call, so it can never disagree with
// what is drawn. Made and called on the page's thread (a single-threaded apartment; calls from
// other processes and apartments arrive through the page's message loop); the page disconnects
// it when its window goes, since readers may hold it longer than the page lives.
class PageAccessible final : public IAccessible {
 public:
  explicit PageAccessible(Page& page) : page_(&page), window_(page.hwnd), thread_(GetCurrentThreadId()) {}
  void Disconnect() { page_ = nullptr; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IDispatch: readers use the IAccessible methods directly.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (HRESULT failed = Usable(); failed != S_OK) return failed;
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return UsableOr(E_NOTIMPL); }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return UsableOr(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return UsableOr(E_NOTIMPL);
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (HRESULT failed = Usable(); failed != S_OK) return failed;
    if (!parent) return E_POINTER;
    *parent = StandardWindowObject<IDispatch>(window_).Release();
    return *parent ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    if (HRESULT failed = Usable(); failed != S_OK) return failed;
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(Elements().size());
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    Target target;
    if (HRESULT failed = Resolve(child, &target); failed != S_OK) return failed;
    if (target.self) return E_INVALIDARG;
    // Buttons and texts are simple elements answered here; an edit field is an object of its own.
    if (!target.element.window) return S_FALSE;
    *object = ChildWindowObject(target.element);
    return *object ? S_OK : E_FAIL;
  }

  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    Target target;
    if (HRESULT failed = Resolve(child, &target); failed != S_OK) return failed;
    if (target.element.window && target.element.name.empty()) {
      return Forward(target, [&](IAccessible* a, VARIANT self) { return a->get_accName(self, name); });
    }
    return ReturnText(target.self ? WindowText(window_) : target.element.name, name);
  }

  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    Target target;
    if (HRESULT failed = Resolve(child, &target); failed != S_OK) return failed;
    if (target.element.window) return Forward(target, [&](IAccessible* a, VARIANT self) { return a->get_accValue(self, value); });
    if (target.element.role == ROLE_SYSTEM_PROGRESSBAR) return ReturnText(target.element.value, value);
    return DISP_E_MEMBERNOTFOUND;
  }

  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    if (!description) return E_POINTER;
    *description = nullptr;
    Target target;
    if (HRESULT failed = Resolve(child, &target); failed != S_OK) return failed;
    if (target.element.window) {
      return Forward(target, [&](IAccessible* a, VARIANT self) { return a->get_accDescription(self, description); });
    }
    return ReturnText(target.element.description, description);
  }

  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!role) return E_POINTER;
    role->vt = VT_EMPTY;
    Target target;
    if (HRESULT failed = Resolve(child, &target); failed != S_OK) return failed;
    if (target.element.window) return Forward(target, [&](IAccessible* a, VARIANT self) { return a->get_accRole(self, role); });
    SetLong(role, target.self ? (page_->modal_ ? ROLE_SYSTEM_DIALOG : ROLE_SYSTEM_CLIENT) : target.element.role);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (!state) return E_POINTER;
    state->vt = VT_EMPTY;
    Target target;
    if (HRESULT failed = Resolve(child, &target); failed != S_OK) return failed;
    if (target.element.window) return Forward(target, [&](IAccessible* a, VARIANT self) { return a->get_accState(self, state); });
    const bool hasFocus = GetFocus() == window_;
    long flags = 0;
    if (target.self) {
      flags = STATE_SYSTEM_FOCUSABLE | (hasFocus ? STATE_SYSTEM_FOCUSED : 0);
      if (!IsWindowVisible(window_)) flags |= STATE_SYSTEM_INVISIBLE;
      if (!IsWindowEnabled(window_)) flags |= STATE_SYSTEM_UNAVAILABLE;
    } else if (target.element.button >= 0) {
      // Under a modal page the whole window is disabled: nothing on it can be pressed.
      flags = IsWindowEnabled(window_) ? ButtonState(page_->buttons, target.element.button, page_->focus, hasFocus)
                                       : STATE_SYSTEM_UNAVAILABLE;
    } else {
      flags = STATE_SYSTEM_READONLY;
    }
    SetLong(state, flags);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    if (!help) return E_POINTER;
    *help = nullptr;
    Target target;
    if (HRESULT failed = Resolve(child, &target); failed != S_OK) return failed;
    return S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    if (!file || !topic) return E_POINTER;
    *file = nullptr;
    *topic = 0;
    Target target;
    if (HRESULT failed = Resolve(child, &target); failed != S_OK) return failed;
    return S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    if (!shortcut) return E_POINTER;
    *shortcut = nullptr;
    Target target;
    if (HRESULT failed = Resolve(child, &target); failed != S_OK) return failed;
    if (target.element.window) {
      return Forward(target, [&](IAccessible* a, VARIANT self) { return a->get_accKeyboardShortcut(self, shortcut); });
    }
    return S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focused) override {
    if (HRESULT failed = Usable(); failed != S_OK) return failed;
    if (!focused) return E_POINTER;
    focused->vt = VT_EMPTY;
    const HWND focus = GetFocus();
    if (focus == window_) {
      const int index = page_->focus;
      SetLong(focused, index >= 0 && index < static_cast<int>(page_->buttons.size()) ? ButtonChildId(index)
                                                                                        : CHILDID_SELF);
      return S_OK;
    }
    // An edit field of the page, or something inside it.
    for (HWND child = focus; child && child != window_; child = GetAncestor(child, GA_PARENT)) {
      if (GetAncestor(child, GA_PARENT) != window_) continue;
      for (const AccessibleElement& element : Elements()) {
        if (element.window != child) continue;
        focused->pdispVal = ChildWindowObject(element);
        if (!focused->pdispVal) return S_FALSE;
        focused->vt = VT_DISPATCH;
        return S_OK;
      }
      return S_FALSE;
    }
    return S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (HRESULT failed = Usable(); failed != S_OK) return failed;
    if (!selection) return E_POINTER;
    selection->vt = VT_EMPTY;
    return DISP_E_MEMBERNOTFOUND;
  }

  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (!action) return E_POINTER;
    *action = nullptr;
    Target target;
    if (HRESULT failed = Resolve(child, &target); failed != S_OK) return failed;
    if (target.element.window) {
      return Forward(target, [&](IAccessible* a, VARIANT self) { return a->get_accDefaultAction(self, action); });
    }
    if (target.element.button < 0) return DISP_E_MEMBERNOTFOUND;
    return ReturnText(L"Press", action);
  }

  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
    Target target;
    if (HRESULT failed = Resolve(child, &target); failed != S_OK) return failed;
    if (target.element.window) return Forward(target, [&](IAccessible* a, VARIANT self) { return a->accSelect(flags, self); });
    if (flags != SELFLAG_TAKEFOCUS) return DISP_E_MEMBERNOTFOUND;
    if (target.self) {
      SetFocus(window_);
      return S_OK;
    }
    const int index = target.element.button;
    if (index < 0) return DISP_E_MEMBERNOTFOUND;
    if (!page_->buttons[index].enabled || !IsWindowEnabled(window_)) return E_FAIL;
    if (GetFocus() != window_) SetFocus(window_);
    page_->FocusButton(index);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    Target target;
    if (HRESULT failed = Resolve(child, &target); failed != S_OK) return failed;
    RECT rect = target.element.rect;
    if (target.self) GetClientRect(window_, &rect);
    MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    *left = rect.left;
    *top = rect.top;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    if (!end) return E_POINTER;
    end->vt = VT_EMPTY;
    Target target;
    if (HRESULT failed = Resolve(start, &target); failed != S_OK) return failed;
    const std::vector<AccessibleElement> elements = Elements();
    const long reached = NavigateChildren(target.id, direction, static_cast<long>(elements.size()));
    if (reached == 0) return S_FALSE;
    return ReturnChild(elements, reached, end);
  }

  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* hit) override {
    if (HRESULT failed = Usable(); failed != S_OK) return failed;
    if (!hit) return E_POINTER;
    hit->vt = VT_EMPTY;
    POINT point = {x, y};
    ScreenToClient(window_, &point);
    RECT client = {};
    GetClientRect(window_, &client);
    if (!PtInRect(&client, point)) return S_FALSE;
    const std::vector<AccessibleElement> elements = Elements();
    return ReturnChild(elements, ChildAt(elements, point), hit);
  }

  // Presses a button as a click would, but later: the press is posted to the page and runs
  // from its own message loop once this call has returned. Run here, a button that shows a
  // message would run that message's modal loop inside the reader's call, which then would
  // not return until the user closed the message (a reader in another process would hang,
  // or give up on the call, while the press went on); and a button that ends its page would
  // pull the page away under this call.
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    Target target;
    if (HRESULT failed = Resolve(child, &target); failed != S_OK) return failed;
    if (target.element.window) return Forward(target, [&](IAccessible* a, VARIANT self) { return a->accDoDefaultAction(self); });
    const int index = target.element.button;
    if (index < 0) return DISP_E_MEMBERNOTFOUND;
    const Button& button = page_->buttons[index];
    // A click on a disabled button, or on a page disabled under a modal one, does nothing.
    if (!button.enabled || !IsWindowEnabled(window_)) return E_FAIL;
    return PostMessageW(window_, ReaderPressMessage(), static_cast<WPARAM>(button.id), 0) ? S_OK : E_FAIL;
  }

  // Changing names and values is no longer part of the interface.
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return UsableOr(E_NOTIMPL); }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return UsableOr(E_NOTIMPL); }

 private:
  struct Target {
    long id = CHILDID_SELF;
    bool self = true;
    AccessibleElement element;
  };

  HRESULT Usable() const {
    if (!page_) return RPC_E_DISCONNECTED;
    // The page is not safe to touch from another thread; COM brings every call over to the
    // page's own thread unless the caller holds the object's raw pointer there.
    if (GetCurrentThreadId() != thread_) return RPC_E_WRONG_THREAD;
    return S_OK;
  }
  HRESULT UsableOr(HRESULT result) const {
    const HRESULT failed = Usable();
    return failed != S_OK ? failed : result;
  }

  std::vector<AccessibleElement> Elements() const {
    return AccessibleElements(page_->buttons, page_->texts, ChildWindows(window_), page_->progressBars);
  }

  HRESULT Resolve(const VARIANT& child, Target* target) const {
    if (HRESULT failed = Usable(); failed != S_OK) return failed;
    long id = 0;
    switch (child.vt) {
      case VT_I4: id = child.lVal; break;
      case VT_INT: id = child.intVal; break;
      case VT_I2: id = child.iVal; break;
      default: return E_INVALIDARG;
    }
    target->id = id;
    target->self = id == CHILDID_SELF;
    if (target->self) return S_OK;
    std::vector<AccessibleElement> elements = Elements();
    if (id < 1 || id > static_cast<long>(elements.size())) return E_INVALIDARG;
    target->element = std::move(elements[static_cast<size_t>(id - 1)]);
    return S_OK;
  }

  // An edit field answers for itself but for its name: asked through this object by its child
  // id, its client area's own object answers (a text field, its value the words typed).
  template <typename Call>
  HRESULT Forward(const Target& target, Call call) const {
    UniqueCom<IAccessible> object = StandardObject<IAccessible>(target.element.window, OBJID_CLIENT);
    if (!object) return E_FAIL;
    VARIANT self = {};
    SetLong(&self, CHILDID_SELF);
    return call(object.Get(), self);
  }

  HRESULT ReturnChild(const std::vector<AccessibleElement>& elements, long id, VARIANT* out) const {
    if (id >= 1 && id <= static_cast<long>(elements.size()) && elements[static_cast<size_t>(id - 1)].window) {
      out->pdispVal = ChildWindowObject(elements[static_cast<size_t>(id - 1)]);
      if (!out->pdispVal) return S_FALSE;
      out->vt = VT_DISPATCH;
      return S_OK;
    }
    SetLong(out, id);
    return S_OK;
  }

  Page* page_;
  HWND window_;
  DWORD thread_;
  LONG references_ = 1;
};

LRESULT AnswerGetObject(Page& page, UniqueCom<IUnknown>& object, WPARAM wParam, LPARAM lParam) {
  const LONG objectId = static_cast<LONG>(static_cast<DWORD>(lParam));
  const auto lresultFromObject = Oleacc().lresultFromObject;
  if (objectId != OBJID_CLIENT || !lresultFromObject) return DefWindowProcW(page.hwnd, WM_GETOBJECT, wParam, lParam);
  if (!object) object.Reset(static_cast<IAccessible*>(new PageAccessible(page)));
  return lresultFromObject(__uuidof(IAccessible), wParam, object.Get());
}

void DisconnectAccessible(UniqueCom<IUnknown>& object) {
  if (!object) return;
  static_cast<PageAccessible*>(static_cast<IAccessible*>(object.Get()))->Disconnect();
  object.Reset();
}

void NotifyFocusedButton(HWND window, int index) {
  // Only the focus a reader can follow: while the page itself holds the keyboard focus.
  if (!window || index < 0 || GetFocus() != window) return;
  NotifyWinEvent(EVENT_OBJECT_FOCUS, window, OBJID_CLIENT, ButtonChildId(index));
}

void NotifyLayoutChanges(HWND window, const std::vector<Button>& buttonsBefore, const std::vector<TextItem>& textsBefore,
                         const std::vector<Button>& buttonsAfter, const std::vector<TextItem>& textsAfter,
                         const std::vector<ProgressBar>& barsBefore, const std::vector<ProgressBar>& barsAfter) {
  // Child windows are the system's to announce.
  const auto changes = AccessibleChanges(AccessibleElements(buttonsBefore, textsBefore, {}, barsBefore), buttonsBefore,
                                         AccessibleElements(buttonsAfter, textsAfter, {}, barsAfter), buttonsAfter);
  for (const AccessibleChange& change : changes) NotifyWinEvent(change.event, window, OBJID_CLIENT, change.child);
}

}  // namespace ui
