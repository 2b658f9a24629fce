#pragma once
// Links for tests under Wine. Wine makes no Windows links or junctions of its own, but shows a
// Unix symbolic link as a reparse point (to a folder) or as the file itself (to a file), which
// is how tests put a link where the code under test must never follow one.

#include <string>

namespace testing_support {

// The Linux path of a Windows path in this Wine environment; empty outside Wine.
std::string UnixPathOf(const std::wstring& path);
// A Unix symbolic link at `link` to `target`, made by the Linux ln; false when none appeared.
bool MakeUnixLink(const std::wstring& target, const std::wstring& link);
// Removes a Unix symbolic link itself with the Linux rm (Wine would remove or follow its
// target); false when it is still there.
bool RemoveUnixLink(const std::wstring& link);

}  // namespace testing_support
