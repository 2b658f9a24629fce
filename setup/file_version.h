#pragma once
// The product version a program carries in its version resource, as the uninstall entry shows
// it ("1.1.0").

#include <windows.h>
#include <winver.h>  // left out of windows.h by WIN32_LEAN_AND_MEAN

#include <string>
#include <string_view>

namespace setup {

// The product version's first three numbers of a VS_VERSIONINFO block (the bytes of a
// program's RT_VERSION resource 1), as "major.minor.patch"; empty when the block is too short,
// is not one, or carries no fixed file information.
std::wstring ProductVersionOfBlock(std::string_view block);

// The product version of the program at `path`, read from its version resource without
// running anything of it; empty when it has none.
std::wstring ProgramProductVersion(const std::wstring& path);

}  // namespace setup
