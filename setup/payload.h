#pragma once
// Writing out the payloads the setup program carries as RCDATA resources. They are written
// as they are; the platform's installer is checked against its digest before it runs
// (setup/held_file.h).

#include <string>
#include <string_view>

namespace setup {

// The bytes of resource `id` of this program, which stay mapped while it runs; empty when the
// resource is missing.
std::string_view ResourceBytes(int id);
// Writes resource `id` of this program to `path` (created or overwritten); false when the
// resource is missing or empty or the file cannot be written.
bool ExtractResource(int id, const std::wstring& path);
// Puts resource `id` at `target` through `target`.new, also when a running program holds
// `target`: that file is then renamed to `target`.old and goes at the next restart.
bool ExtractReplacing(int id, const std::wstring& target);

}  // namespace setup
