#pragma once
// The secure folder under the Windows folder, where files are checked before they are run or
// installed, and the checked files themselves.
//
// Ordinary users may create folders and files in the Windows folder's Temp. A folder they made
// (or can write into, or a link they planted there) would let them swap a checked file, or put
// a library beside it, between the check and its use. So the folder is only used when it is a
// real folder that only SYSTEM and the Administrators can write, and a checked file is held open
// so that nobody else can write or delete it until it has been used.

#include <windows.h>

#include <string>
#include <vector>

#include "updater/staging/checked_file.h"
#include "updater/system/owner.h"

namespace freshen {

// --- The decision, on values -------------------------------------------------------------

// Whom an access-control entry names, as far as the decision cares.
enum class AceTrustee {
  Trusted,  // SYSTEM or the Administrators group
  Self,     // the user the process runs as
  Other,    // anybody else, or a trustee that could not be read
};
enum class AceKind {
  Allow,
  Deny,
  Other,  // audit, label and other entries that grant nothing
};
struct AceFacts {
  AceKind kind = AceKind::Allow;
  AceTrustee trustee = AceTrustee::Other;
  ACCESS_MASK mask = 0;
};
struct FolderFacts {
  bool isFolder = false;
  bool isReparsePoint = false;  // a link, junction or other reparse point
  bool ownerTrusted = false;    // owned by SYSTEM or the Administrators
  bool hasDacl = false;         // no access list at all lets everybody in
  std::vector<AceFacts> aces;   // the access list, in order
  bool ownerSelf = false;       // owned by the user the process runs as
};

// The rights that change a folder, its entries or its protection. An entry of anybody else
// that allows one of them makes the folder unsafe (inherit-only entries too: they pass the
// right on to what is created inside).
inline constexpr ACCESS_MASK kFolderWriteRights =
    FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_WRITE_EA | FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES | DELETE |
    WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;

// True when the access list lets nobody but SYSTEM and the Administrators write.
bool AclAllowsOnlyTrustedWrite(bool hasDacl, const std::vector<AceFacts>& aces);
// True when a folder with these properties may be used as the secure folder.
bool SecureFolderVerdict(bool ownerIsAdminsOrSystem, bool aclAllowsOnlyAdminsSystemWrite, bool isReparsePoint);
bool SecureFolderVerdict(const FolderFacts& facts);
// True when nobody but SYSTEM, the Administrators and the process's own user can change the
// folder or put anything into it: a folder the run may write into without fear of a link
// or junction placed by somebody else.
bool PrivateFolderVerdict(const FolderFacts& facts);

// --- The folder on disk -----------------------------------------------------------------

// What the folder at the path is, read from a handle opened on the entry itself (a link is
// not followed). Nothing there: false.
bool ReadFolderFacts(const std::wstring& path, FolderFacts& facts);
// PrivateFolderVerdict of the folder at the path; false when it is missing or unreadable.
bool IsPrivateFolder(const std::wstring& path);

// Opens the entry at the path itself with exactly the rights asked for (nothing is added):
// a link or junction is opened as the link, never what it points to. Empty when it cannot be
// opened, or when the system opened something other than the link the path shows.
UniqueHandle OpenEntryItself(const std::wstring& path, ACCESS_MASK access);
// Removes a link or junction at the path as the link itself; its target is never touched.
bool RemoveLinkItself(const std::wstring& path);

// Makes sure the folder at the path is a secure folder and may be used. A folder made here
// gets a protected access list of SYSTEM and Administrators with full control (passed on to
// everything inside) and the Administrators as owner. Anything in the way that is not such a
// folder (a link, a junction, a file, a folder others can write) is moved aside under a unique
// name and a fresh folder is made; the move asks for no more than the right to delete, so a
// folder whose list grants the Administrators nothing is still moved. False when no secure
// folder could be had.
bool EnsureSecureFolder(const std::wstring& path);

// The secure folder to use for a fixed name under the Windows folder's Temp: the fixed name
// itself when EnsureSecureFolder can have it there. Anybody may create entries in that Temp,
// so the name may be taken first by something that cannot be moved aside (held open, renamed
// back at once): then a fresh folder of this run's own is made beside it, the fixed name with
// "-" and a random part, new (never an existing one) and with the protected access list. Its
// name cannot be guessed beforehand, and once made only SYSTEM and the Administrators can
// write into it, rename or delete it: one user can never stop every update. Empty when neither
// could be had.
std::wstring ClaimSecureFolder(const std::wstring& path);

// Creates the folders of `relative` (pieces split at backslashes, empty pieces skipped) below
// a secure folder, one level at a time. An existing level must be a real folder: a link,
// junction or file there, or a piece that is "." or ".." or holds ":" or "/", makes it fail.
// The new levels take the secure folder's protection by inheritance.
bool CreateSecureSubfolder(const std::wstring& secureFolder, const std::wstring& relative);

}  // namespace freshen
