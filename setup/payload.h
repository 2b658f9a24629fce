#pragma once
// Writing out the payloads the setup program carries as RCDATA resources. They are written
// as they are: the setup program never reads or checks them.

#include <string>

namespace setup {

// Writes resource `id` of this program to `path` (created or overwritten); false when the
// resource is missing or empty or the file cannot be written.
bool ExtractResource(int id, const std::wstring& path);
// Puts resource `id` at `target` through `target`.new, also when a running program holds
// `target`: that file is then renamed to `target`.old and goes at the next restart.
bool ExtractReplacing(int id, const std::wstring& target);

}  // namespace setup
