#pragma once
// Which box a process of the stand-in platform runs in. Portal.exe starts a boxed program with
// the environment variable CLST_BOX set to the box's name and tags the process with a named
// file mapping "Local\ClstBox.<pid>" holding that name; the mapping's handle is duplicated into
// the process, so the tag lives exactly as long as the process. Boxed stand-in programs that
// start further programs pass CLST_BOX on by inheritance, and those tag themselves.

#include <windows.h>

#include <string>

namespace standin {

// The box this process runs in, from CLST_BOX; empty outside the boxes.
std::wstring CurrentBox();
// Tags this process with CurrentBox() when it has one; the tag stays until the process ends.
void TagOwnProcess();
// Tags another process (opened with PROCESS_DUP_HANDLE) with `box`.
bool TagProcess(HANDLE process, DWORD processId, const std::wstring& box);
// The box a process is tagged with; empty for an untagged process.
std::wstring TaggedBox(DWORD processId);
// "Sandbox:<box>:<ownClass>" inside a box, `ownClass` outside: the class names of the windows
// of boxed programs.
std::wstring BoxWindowClass(const std::wstring& ownClass);

}  // namespace standin
