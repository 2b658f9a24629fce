#pragma once
// Files in the user's profile as a process with raised rights touches them. The user may put
// links and junctions anywhere in their own profile; an elevated process (or one running as
// SYSTEM) that followed one would write or delete, with its rights, a file the user could not.
// So such a process opens every folder from the profile down without following a link, holds
// them so that none can be swapped for one meanwhile, and refuses a file that is a link or has
// a second name. A process with the user's own rights needs none of this.

#include <windows.h>

#include <string>
#include <vector>

#include "shared/handles.h"

namespace shared {

// Whether this process runs elevated or as SYSTEM.
bool RunsWithRaisedRights();

// Whether `path` is `folder` or lies below it (case and separators aside).
bool PathWithin(const std::wstring& path, const std::wstring& folder);

// The folders from a root down to a folder, each opened without following a link and held:
// none of them can be renamed, deleted or replaced while they are held.
struct HeldFolders {
  std::vector<UniqueFile> handles;
};

// Opens `root` and every folder below it down to `folder`, creating missing ones when
// `create`. False (nothing held) when one of those below the root is a link or junction, is
// missing, or `folder` does not lie within `root`.
bool HoldFoldersWithoutLinks(const std::wstring& root, const std::wstring& folder, bool create, HeldFolders* held);

// Where the checks for a file in the user's data folders start: the profile folder when `path`
// lies in it, else `path` itself (a data folder the user moved elsewhere).
std::wstring LinkCheckRoot(const std::wstring& path);

// The file `path`, opened or created (by `disposition`, CreateFileW's) with `access` and
// FILE_READ_ATTRIBUTES, its folders held in `held`: empty when a folder on the way from the
// profile, or the file itself, is a link or junction, or the file has a second name. `dataFolder`
// is the known folder the file lies in.
UniqueFile OpenProfileFile(const std::wstring& dataFolder, const std::wstring& path, DWORD access, DWORD disposition,
                           HeldFolders* held);

// Deletes `name` in `folder` (a folder in the known folder `dataFolder`), then the folder
// itself if that leaves it empty, without following a link on the way; a file or folder that
// is a link is left alone.
void DeleteProfileFileAndFolder(const std::wstring& dataFolder, const std::wstring& folder, const std::wstring& name);

}  // namespace shared
