#pragma once
// Paths and names that documents and the command line name, held inside their folder.

#include <string>

namespace freshen {

// True when a relative path or name taken from a document or the command line stays inside the
// folder it is joined to: not absolute, drive-qualified, UNC or a device path, no ".." segment,
// no ":", no forward slash, no reserved device name. `allowSubfolders` false also refuses "\".
bool IsConfinedPath(const std::wstring& relative, bool allowSubfolders = true);

}  // namespace freshen
