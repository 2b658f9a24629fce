#pragma once
// The "/scope:" words of a release run: which installed files a scan looks at.

#include <optional>
#include <string>
#include <vector>

namespace freshen {

// File name patterns selected by a "/scope:" word, or no filter (every file).
using ScopeFilter = std::optional<std::vector<std::wstring>>;

ScopeFilter ScopeFilterFor(const std::wstring& scope);
bool MatchesFilter(const ScopeFilter& filter, const std::wstring& path);

}  // namespace freshen
