#pragma once
// What one command line asks of the utility, read once at start-up: the operation, its operand,
// the flags and every valued option. Nothing after this reads the arguments again.

#include <cstddef>
#include <string>
#include <vector>

#include "updater/command/command_line.h"

namespace freshen {

enum class Operation {
  None,  // no operation word matched, or its operand is missing: the usage text
  Download,
  Print,
  RunSetup,
  Update,
  Upgrade,
  Install,
  Modify,
};

struct Options {
  std::size_t argumentCount = 0;
  std::wstring word;     // argument 1 as typed: printed by the SYSTEM refusal, sent as the action
  std::wstring operand;  // argument 2: a URL, a setup program's path or a software name
  Operation operation = Operation::None;

  // Flags: "/" and the word, exactly and with the same case, anywhere on the line.
  bool embedded = false;  // started by another program: no console of its own, no pause
  bool pause = false;
  bool restart = false;  // stop the platform's service and driver around an apply

  // Valued options, as given; empty when absent or given empty. The first of several counts.
  std::wstring temp;     // the temp folder, before its trailing backslash is dropped
  std::wstring path;     // the platform's install folder
  std::wstring arch;     // the architecture word, before it is mapped
  std::wstring name;     // the file name "download" stores under
  std::wstring channel;  // /channel:, or /release: when that is absent
  std::wstring version;
  std::wstring update;   // the update number sent with a version
  std::wstring step;     // "get", "scan", "prepare", "apply" or any other word; empty: all steps
  std::wstring scope;
  std::wstring open;     // the agent page opened after the work
  std::wstring agentArch;
  std::wstring framework;
  std::vector<std::wstring> addList;     // /add: split at commas, empty items dropped
  std::vector<std::wstring> removeList;  // /remove: the same

  bool operator==(const Options&) const = default;
};

// The operation a word names when enough arguments follow it; compared exactly, with case.
Operation OperationFor(const std::wstring& word, std::size_t argumentCount);

Options ParseOptions(const Arguments& args);

}  // namespace freshen
