/*
 * Builds the messages a character start can show and the status lines it writes on the way, with
 * the character's name placed into the text. Each message carries its heading, body, buttons in
 * order, and whether it is shown as a warning. The start reads an answer of 0 as the first button,
 * so whatever the start does on agreement always belongs to that first button.
 */
#include "launcher/start_texts.h"

namespace launcher {

// The start answers the first button by opening Steam's download page. The warning flag is set
// because the player has to fix this outside the launcher.
StartMessage SteamMissingMessage() {
  return {L"Steam is not installed",
          L"Velmora Chronicles plays through Steam, and Steam is not on this computer yet.\n\nInstall Steam from its "
          L"website, sign in with your usual account, install Velmora Chronicles, and then press Play here again.",
          {L"Open the Steam website", L"Close"},
          true};
}

// This is not a warning, because installing is the next step rather than a fault. The first button
// makes the start ask Steam to install the game.
StartMessage GameMissingMessage() {
  return {L"Velmora Chronicles is not installed yet",
          L"Steam will open on Velmora Chronicles. Click \"Install\" there and wait until it has finished.\n\nThen "
          L"press Play here again.",
          {L"Open Steam", L"Cancel"},
          false};
}

// This message has a single button, so the start does not look at the answer and simply gives up.
// It is only reached for characters 2 and up, whose box needs the platform's service.
StartMessage PlatformMissingMessage() {
  return {L"Something is missing",
          L"The part of Velmora Dodududi that lets a second Steam run is not working.\n\nPlease run the Velmora "
          L"Dodududi setup again (the file VelmoraDodududi-Setup.exe). It repairs this, and your settings stay.",
          {L"OK"},
          true};
}

StartMessage BoxNotReadyMessage(const std::wstring& name) {
  return {L"Something went wrong",
          L"The Steam for " + name +
              L" could not be made ready.\n\nPlease restart the computer and try again. If it keeps happening, run "
              L"the Velmora Dodududi setup again.",
          {L"OK"},
          true};
}

// Shown only while the box has no Steam account. Continue goes on to launch Steam in the box, and
// any other answer makes the start return false.
StartMessage FirstSignInMessage(const std::wstring& name) {
  return {L"First time for " + name,
          L"A Steam sign-in window will open for " + name + L".\n\nSign in with the Steam account of " + name +
              L" - not your usual one. Leave \"Remember me\" ticked.\n\nIf Steam asks for a code, it has sent it to "
              L"the email address of that Steam account (or to the Steam app on your phone). Type the code "
              L"in.\n\nYou only have to do this once.",
          {L"Continue", L"Not now"},
          false};
}

// For example, number 1 gives "Steam could not be started. Please restart…". Number 3 named "Mage"
// gives "The Steam for Mage could not be started. Please restart…".
StartMessage SteamDidNotStartMessage(int number, const std::wstring& name) {
  const std::wstring body = number == 1 ? std::wstring(L"Steam could not be started.")
                                        : L"The Steam for " + name + L" could not be started.";
  return {L"Steam did not start", body + L" Please restart the computer and try again.", {L"OK"}, true};
}

std::wstring AlreadyPlayingStatus(const std::wstring& name) {
  return name + L" is already playing: here is its window.";
}

std::wstring StartingStatus(const std::wstring& name) { return L"Starting " + name + L"... Steam is opening the game."; }

std::wstring BoxSettingUpStatus(const std::wstring& name) {
  return L"Starting " + name + L"... setting up its Steam.";
}

std::wstring BoxReadyingStatus(const std::wstring& name) {
  // Shown while the box is readied by the "--prepare-box" run, which the start waits on for at
  // most 60 seconds.
  return L"Starting " + name + L"... making its Steam ready. This takes up to a minute, the first time only.";
}

}  // namespace launcher
