#pragma once
// One look for a new version: the signed release document fetched from the built-in address,
// judged, and the setup it names downloaded, checked and held. Every outcome is one log line;
// a refusal shows nothing and keeps nothing.

#include <cstdint>
#include <string>

#include "launcher/update/held_setup.h"
#include "launcher/update/update_crypto.h"

namespace launcher {

// Where the launcher looks and whom it trusts. The program's own are built in; the tests give
// others.
struct UpdateSource {
  std::wstring documentUrl;
  const unsigned char (*publicKey)[kPublicKeyBlobSize] = nullptr;
  std::string runningVersion;
  std::wstring downloadFolder;  // the parent of the setup's folder
};

// The address and key the build set, this launcher's version and the player's updates folder.
UpdateSource BuiltInUpdateSource();

// The version the setup had to put back (shared/own_key.h), UTF-8; empty when there is none.
std::string ReadRefusedUpdateVersion();

struct UpdateCheckResult {
  bool ready = false;
  std::wstring logLine;  // written to the log by the check, printed by --check-update
};

// Looks once; a version that is offered ends up held in `setup`. `now` is seconds since 1970
// (UTC), `refusedVersion` as ReadRefusedUpdateVersion gives it.
UpdateCheckResult CheckForUpdate(const UpdateSource& source, int64_t now, const std::string& refusedVersion,
                                 HeldSetup* setup);

// Seconds since 1970, UTC, from the system clock.
int64_t UtcClockSeconds();

}  // namespace launcher
