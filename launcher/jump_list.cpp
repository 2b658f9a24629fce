/*
 * Builds the launcher's taskbar jump list: a destination list is begun, one shell-link task per
 * shown character is gathered into a collection, and the collection is added and committed. A
 * failure at any step after BeginList aborts the list and logs a line; a failure before it returns
 * quietly.
 */
#include "launcher/jump_list.h"

#include <windows.h>
#include <objectarray.h>
#include <propkey.h>
#include <propvarutil.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "shared/log.h"
#include "shared/paths.h"
#include "shared/shortcut_names.h"
#include "ui/com.h"

using namespace shared;

namespace launcher {

namespace {

// A task of the jump list: a shell link whose title the taskbar shows.
bool AddTask(IObjectCollection* tasks, const std::wstring& launcherPath, int character, const std::wstring& title) {
  ui::UniqueCom<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(link.Put())))) {
    return false;
  }
  link.Get()->SetPath(launcherPath.c_str());
  link.Get()->SetArguments(PlayArguments(character).c_str());
  link.Get()->SetIconLocation(launcherPath.c_str(), 0);
  ui::UniqueCom<IPropertyStore> properties;
  if (FAILED(link.Get()->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(properties.Put())))) return false;
  PROPVARIANT value;
  // The title becomes the link's displayed name only through its property store and Commit.
  if (FAILED(InitPropVariantFromString(title.c_str(), &value))) return false;
  const HRESULT set = properties.Get()->SetValue(PKEY_Title, value);
  // Cleared whatever SetValue answered, freeing the string InitPropVariantFromString allocated.
  PropVariantClear(&value);
  // The link joins the collection only once its title is committed.
  return SUCCEEDED(set) && SUCCEEDED(properties.Get()->Commit()) && SUCCEEDED(tasks->AddObject(link.Get()));
}

}  // namespace

void UpdateJumpList(const Settings& settings, const std::wstring& launcherPath) {
  ui::UniqueCom<ICustomDestinationList> list;
  if (FAILED(CoCreateInstance(CLSID_DestinationList, nullptr, CLSCTX_INPROC_SERVER, IID_ICustomDestinationList,
                              reinterpret_cast<void**>(list.Put())))) {
    return;
  }
  UINT slots = 0;
  ui::UniqueCom<IObjectArray> removed;
  // BeginList opens the edit that CommitList or AbortList closes.
  if (FAILED(list.Get()->BeginList(&slots, IID_IObjectArray, reinterpret_cast<void**>(removed.Put())))) return;
  ui::UniqueCom<IObjectCollection> tasks;
  bool ready = SUCCEEDED(CoCreateInstance(CLSID_EnumerableObjectCollection, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_IObjectCollection, reinterpret_cast<void**>(tasks.Put())));
  // The first failed task stops the loop; with a count of 0 an empty collection goes to
  // AddUserTasks.
  for (int n = 1; ready && n <= settings.characterCount; ++n) {
    ready = AddTask(tasks.Get(), launcherPath, n, L"Play " + settings.names[n]);
  }
  ui::UniqueCom<IObjectArray> array;
  if (ready && SUCCEEDED(tasks.Get()->QueryInterface(IID_IObjectArray, reinterpret_cast<void**>(array.Put()))) &&
      SUCCEEDED(list.Get()->AddUserTasks(array.Get())) && SUCCEEDED(list.Get()->CommitList())) {
    return;
  }
  // The list stays as the system had it; the launcher works without it.
  list.Get()->AbortList();
  // Also reached when the collection itself could not be created.
  WriteLog(L"the jump list could not be updated");
}

}  // namespace launcher
