// Stand-in of Cloister Classic's installer: carries the stand-in platform's files and installs
// them, the service, a start-menu folder and an uninstall entry; as the copy it leaves in the
// platform folder it removes all of that again. No window with "/S".
#include <windows.h>
#include <objbase.h>

#include "shared/paths.h"
#include "standins/cloister/classic/arguments.h"
#include "standins/cloister/classic/control.h"
#include "standins/cloister/classic/procedures.h"
#include "standins/common/command_line.h"

using namespace shared;

namespace {

constexpr wchar_t kTitle[] = L"Cloister Classic";

// COM for the shell link object, for the length of the run.
struct ComApartment {
  HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  ComApartment() = default;
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (SUCCEEDED(result)) CoUninitialize();
  }
};

bool Confirm(const std::wstring& question) {
  return MessageBoxW(nullptr, question.c_str(), kTitle, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void Tell(int code, const wchar_t* done) {
  if (code == standin::kClassicDone) {
    MessageBoxW(nullptr, done, kTitle, MB_OK | MB_ICONINFORMATION);
  } else {
    const std::wstring text = L"That did not work (code " + std::to_wstring(code) + L").";
    MessageBoxW(nullptr, text.c_str(), kTitle, MB_OK | MB_ICONERROR);
  }
}

int Run(const standin::ClassicArguments& arguments) {
  if (!arguments.valid) return standin::kClassicBadCall;
  const std::wstring folder = standin::ClassicInstallFolder();
  if (arguments.uninstall) {
    if (!arguments.silent && !Confirm(L"Remove the Cloister sandbox platform from " + folder + L"?")) {
      return standin::kClassicCancelled;
    }
    const int code = standin::UninstallClassic(folder);
    if (!arguments.silent) Tell(code, L"The Cloister sandbox platform was removed.");
    return code;
  }
  if (!arguments.silent && !Confirm(L"Install the Cloister sandbox platform into " + folder + L"?")) {
    return standin::kClassicCancelled;
  }
  ComApartment com;
  const int code = standin::InstallClassic(folder, standin::ReadClassicControl());
  if (!arguments.silent) Tell(code, L"The Cloister sandbox platform is installed.");
  return code;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // The file name is taken now: the uninstaller moves its own file away while it runs.
  const std::wstring name = OwnExePath().substr(ParentFolder(OwnExePath()).size() + 1);
  const std::wstring arguments = standin::OwnArguments();
  standin::AppendClassicRunLog(arguments.empty() ? name : name + L" " + arguments);
  const int code = Run(standin::ParseClassicArguments(arguments));
  standin::AppendClassicRunLog(name + L" -> " + std::to_wstring(code));
  return code;
}
