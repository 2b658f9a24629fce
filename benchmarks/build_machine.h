#pragma once
// The build machine as the benchmarks see it from inside its Windows environment: its paths as
// Windows paths, and its own tools run as the floors the update utility is measured against.

#include <string>

namespace benchmarks {

// The Windows path of a path of the build machine (Wine shows its root as drive Z:).
std::wstring WindowsPath(const std::string& linuxPath);

// Runs a shell command line of the build machine and waits for it; true when it exited 0.
// The command goes inside double quotes, so it must hold none itself.
bool RunOnBuildMachine(const std::string& command);

}  // namespace benchmarks
