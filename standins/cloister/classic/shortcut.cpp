/*
 * Writes a .lnk file through the shell link COM object, so the calling thread must have
 * initialized COM.
 */
#include "standins/cloister/classic/shortcut.h"

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include "shared/paths.h"
#include "ui/com.h"

using namespace shared;

namespace standin {

HRESULT CreateShortcut(const std::wstring& linkPath, const std::wstring& target, const std::wstring& arguments,
                       const std::wstring& description) {
  ui::UniqueCom<IShellLinkW> link;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(link.Put()));
  if (FAILED(hr)) return hr;
  // The setters' results are not checked; only creation, the IPersistFile query and Save decide
  // the returned HRESULT. The working folder and the icon are both taken from the target.
  link.Get()->SetPath(target.c_str());
  link.Get()->SetArguments(arguments.c_str());
  link.Get()->SetWorkingDirectory(ParentFolder(target).c_str());
  link.Get()->SetDescription(description.c_str());
  link.Get()->SetIconLocation(target.c_str(), 0);
  ui::UniqueCom<IPersistFile> file;
  hr = link.Get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put()));
  if (FAILED(hr)) return hr;
  // TRUE makes linkPath the object's current file.
  return file.Get()->Save(linkPath.c_str(), TRUE);
}

}  // namespace standin
