#pragma once
// Reading a file for the problem report without following a link. A player's Steam folder and
// a box's copy of it are anyone's to change: a link, junction or second name put where a log
// is expected would otherwise carry another file (Steam's account files) into the report.

#include <cstdint>
#include <string>

namespace launcher {

struct ReportFile {
  enum class State { Missing, Link, Read };
  State state = State::Missing;
  std::string bytes;  // when Read: the last `limit` bytes, the line the cut went through dropped
};

// The end of `path` when neither a folder from `root` down to it nor the file itself is a link
// or junction, and the file has no second name (Link otherwise). `root` itself is trusted: the
// profile folder, or the Steam folder as that Steam sees it.
ReportFile ReadReportFile(const std::wstring& root, const std::wstring& path, uint64_t limit);

}  // namespace launcher
