/*
 * Turns the split argument list into one Options value: the first argument becomes the operation
 * word and the second its operand, and every flag and valued option is looked up by its name.
 */
#include "updater/command/options.h"

namespace freshen {

Operation OperationFor(const std::wstring& word, std::size_t argumentCount) {
  // "modify" works on the addon list alone; every other operation needs its operand.
  if (word == L"modify") return Operation::Modify;
  // A count of one means the word came alone: "download" with no URL gives None and so the usage
  // text, while "modify" has already been matched above.
  if (argumentCount < 2) return Operation::None;
  if (word == L"download") return Operation::Download;
  if (word == L"print") return Operation::Print;
  if (word == L"run_setup") return Operation::RunSetup;
  if (word == L"update") return Operation::Update;
  if (word == L"upgrade") return Operation::Upgrade;
  if (word == L"install") return Operation::Install;
  return Operation::None;
}

Options ParseOptions(const Arguments& args) {
  Options options;
  options.argumentCount = args.size();
  if (!args.empty()) options.word = args[0];
  if (args.size() >= 2) options.operand = args[1];
  // The whole count goes in, the word included; with no arguments the word stays empty and matches
  // nothing.
  options.operation = OperationFor(options.word, args.size());
  options.embedded = HasFlag(args, L"embedded");
  options.pause = HasFlag(args, L"pause");
  options.restart = HasFlag(args, L"restart");
  options.temp = GetOption(args, L"temp");
  options.path = GetOption(args, L"path");
  options.arch = GetOption(args, L"arch");
  options.name = GetOption(args, L"name");
  options.channel = GetOption(args, L"channel");
  // /release: is read only when /channel: is absent or given empty.
  if (options.channel.empty()) options.channel = GetOption(args, L"release");
  options.version = GetOption(args, L"version");
  options.update = GetOption(args, L"update");
  options.step = GetOption(args, L"step");
  options.scope = GetOption(args, L"scope");
  options.open = GetOption(args, L"open");
  options.agentArch = GetOption(args, L"agent_arch");
  options.framework = GetOption(args, L"framework");
  options.addList = SplitCommaList(GetOption(args, L"add"));
  options.removeList = SplitCommaList(GetOption(args, L"remove"));
  return options;
}

}  // namespace freshen
