#pragma once
// The Classic installer's command line: "/S" installs without questions, "/uninstall" removes
// the platform again (with "/S" also without questions). Letters' case does not matter.

#include <string>

namespace standin {

struct ClassicArguments {
  bool valid = true;  // false: an argument it does not know
  bool silent = false;
  bool uninstall = false;
};

ClassicArguments ParseClassicArguments(const std::wstring& arguments);

}  // namespace standin
