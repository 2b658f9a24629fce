/*
 * Fills an update source from values built into the program: the release document's address, its
 * key, the running version as UTF-8, and the download folder.
 */
#include "launcher/update/update_check.h"

#include "launcher_update_settings.h"
#include "shared/text.h"
#include "velmora_version.h"

namespace launcher {

UpdateSource BuiltInUpdateSource() {
  UpdateSource source;
  source.documentUrl = kReleaseDocumentUrl;
  source.publicKey = &kReleasePublicKey;
  source.runningVersion = shared::WideToUtf8(kProductVersion);
  source.downloadFolder = UpdatesFolder();
  return source;
}

}  // namespace launcher
