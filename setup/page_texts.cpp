/*
 * Builds the setup page's paragraphs and buttons as plain data from the mode, the page state and
 * the job's result code. SetupPageContents picks the install or removal builder; each switches on
 * the state, and any state other than Offer, Working or Done falls to the failure texts, whose
 * body FailureText chooses from the result. Working states list no buttons.
 */
#include "setup/page_texts.h"

#include "setup/elevation.h"
#include "setup/install_layout.h"
#include "ui/page.h"
#include "ui/palette.h"

namespace setup {

namespace {

// Headings are 24-point bold in the given colour; body text is 15-point plain in the normal text
// colour.
PageText Heading(const std::wstring& text, COLORREF colour, int gapAfter) { return {text, 24, true, colour, gapAfter}; }
PageText Body(const std::wstring& text, int gapAfter) { return {text, 15, false, ui::kText, gapAfter}; }

// `found` only matters for the offer: without Steam the Install button gives way to Get Steam and
// the closing line asks for Steam first; a missing game only turns its line to the warning colour.
PageContents InstallContents(int state, int result, const FoundSoftware& found) {
  PageContents page;
  switch (state) {
    case Offer:
      page.texts = {
          Heading(L"Play two characters at once", ui::kText, 12),
          Body(L"Velmora Dodududi lets you play two (or more) Velmora Chronicles characters at the same time, "
               L"each on its own Steam account. You get one button for each character.",
               18),
          found.steam ? PageText{L"\u2714  Steam is installed", 15, true, ui::kSuccessText, 6}
                      : PageText{L"\u2718  Steam is not installed yet", 15, true, ui::kWarningText, 6},
          found.game ? PageText{L"\u2714  Velmora Chronicles is installed", 15, true, ui::kSuccessText, 18}
                     : PageText{L"\u2718  Velmora Chronicles is not installed yet", 15, true, ui::kWarningText, 18},
          {found.steam ? L"When you click Install, Windows asks: \"Do you want to allow this app to make changes to "
                         L"your device?\" Click Yes."
                       : L"Please install Steam first, sign in with your usual account and install Velmora "
                         L"Chronicles. Then run this setup again.",
           14, false, ui::kText, 18 + 8},
      };
      // The first button is placed at the left edge, the second (left false) at the right.
      page.buttons = {found.steam ? PageButton{kStartJobButton, L"Install", ui::Green, true}
                                  : PageButton{kGetSteamButton, L"Get Steam", ui::Blue, true},
                      {kCancelButton, L"Cancel", ui::Plain, false}};
      break;
    case Working:
      page.texts = {Heading(L"Installing...", ui::kText, 14),
                    Body(L"This takes about a minute. If Windows asks whether to allow changes, click Yes.", 30)};
      break;
    case Done:
      page.texts = {Heading(L"All done!", ui::kSuccessText, 14),
                    Body(L"On your desktop there is now an icon called \"Velmora Chronicles - Two Characters\". "
                         L"Double-click it, then press the button of the character you want to play.",
                         26)};
      page.buttons = {{kStartLauncherButton, L"Start it now", ui::Green, true},
                      {kCloseButton, L"Close", ui::Plain, false}};
      break;
    default:
      // Try again carries the same id as Install, kStartJobButton.
      page.texts = {Heading(L"That did not work", ui::kWarningText, 14), Body(FailureText(false, result), 26)};
      page.buttons = {{kStartJobButton, L"Try again", ui::Green, true}, {kCloseButton, L"Close", ui::Plain, false}};
      break;
  }
  return page;
}

PageContents RemoveContents(int state, int result) {
  PageContents page;
  switch (state) {
    case Offer:
      page.texts = {
          Heading(L"Remove Velmora Dodududi?", ui::kText, 14),
          Body(L"This removes Velmora Dodududi and the extra Steam it uses: Steam forgets the sign-ins of your other "
               L"characters on this computer.\n\nYour usual Steam, Velmora Chronicles and your characters themselves "
               L"are not touched.",
               26)};
      page.buttons = {{kStartJobButton, L"Remove", ui::Red, true}, {kCancelButton, L"Keep it", ui::Plain, false}};
      break;
    case Working:
      page.texts = {Heading(L"Removing...", ui::kText, 14), Body(L"This takes about a minute.", 30)};
      break;
    case Done:
      // The removal's done page has a single heading and only a Close button, no start button.
      page.texts = {Heading(L"Velmora Dodududi has been removed.", ui::kText, 26)};
      page.buttons = {{kCloseButton, L"Close", ui::Plain, false}};
      break;
    default:
      page.texts = {Heading(L"That did not work", ui::kWarningText, 14), Body(FailureText(true, result), 26)};
      page.buttons = {{kStartJobButton, L"Try again", ui::Red, true}, {kCloseButton, L"Close", ui::Plain, false}};
      break;
  }
  return page;
}

}  // namespace

// For removal only a declined elevation gets its own advice; for install kPlatformNotRunning does
// too; every other result, including 0, gets the general restart advice.
std::wstring FailureText(bool removeMode, int result) {
  if (removeMode) {
    if (result == kElevationDeclined) {
      return L"Windows did not allow it. Click \"Try again\" and choose Yes when Windows asks.";
    }
    return L"Something could not be removed. Restart the computer and try again.";
  }
  if (result == kElevationDeclined) {
    return L"Windows did not allow the installation. Click \"Try again\" and choose Yes when Windows asks.";
  }
  if (result == kPlatformNotRunning) {
    return L"A part that lets the second Steam run could not be installed. Restart the computer and try again.";
  }
  return L"The files could not be put in place. Restart the computer and try again.";
}

// For example, removeMode false, state Failed and result kElevationDeclined give the warning
// heading, the elevation advice, and Try again on the left with Close on the right.
PageContents SetupPageContents(bool removeMode, int state, int result, const FoundSoftware& found) {
  return removeMode ? RemoveContents(state, result) : InstallContents(state, result, found);
}

}  // namespace setup
