#pragma once
// The build machine as the benchmarks see it from inside its Windows environment: its paths as
// Windows paths, and its own tools run as the floors the update utility is measured against.

#include <optional>
#include <string>

namespace benchmarks {

// The Windows path of a path of the build machine (Wine shows its root as drive Z:).
std::wstring WindowsPath(const std::string& linuxPath);

// Runs a shell command line of the build machine and waits for it; true when it exited 0.
// The command goes inside double quotes, so it must hold none itself.
bool RunOnBuildMachine(const std::string& command);

// What a shell command line of the build machine printed, or nothing when it failed.
std::optional<std::string> OutputOfBuildMachine(const std::string& command);

// The seconds a shell command line takes, timed by the build machine's own clock around the
// command alone: starting the shell through Wine and waiting for it cost tens of milliseconds,
// a quarter or more of a short command's time. Nothing when it failed.
std::optional<double> TimeOnBuildMachine(const std::string& command);

}  // namespace benchmarks
