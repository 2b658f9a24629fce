#include "updater/staging/secure_folder.h"

#include <aclapi.h>
#include <sddl.h>
#include <winternl.h>

#include <memory>

#include "updater/system/random_name.h"

namespace freshen {
namespace {

// Memory the security functions hand out with LocalAlloc.
struct LocalDeleter {
  void operator()(void* memory) const noexcept { ::LocalFree(memory); }
};
using LocalSecurityDescriptor = std::unique_ptr<void, LocalDeleter>;

// Owner Administrators; a protected list (nothing inherited from the Windows folder's Temp,
// where ordinary users may create entries) with full control for SYSTEM and Administrators,
// passed on to files and folders inside.
constexpr wchar_t kSecureFolderDescriptor[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// Wine keeps no access lists of its own: it makes them up from the Unix file mode, with the
// Unix user as owner and full control, and "Everyone" gets the rights the mode gives to
// others. Every program in a Wine environment runs as that one user, so there that user stands
// where SYSTEM and the Administrators stand on Windows; the rest of the check (others'
// rights, links) still tells a safe folder from an unsafe one.
bool RunsUnderWine() {
  static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

// The process token's user, read once.
const std::vector<unsigned char>& ProcessUserSid() {
  static const std::vector<unsigned char> sid = [] {
    std::vector<unsigned char> result;
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return result;
    const UniqueHandle token(raw);
    DWORD size = 0;
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return result;
    const PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    result.assign(static_cast<unsigned char*>(user), static_cast<unsigned char*>(user) + GetLengthSid(user));
    return result;
  }();
  return sid;
}

bool IsProcessUser(PSID sid) {
  if (!sid || !IsValidSid(sid)) return false;
  const std::vector<unsigned char>& user = ProcessUserSid();
  return !user.empty() && EqualSid(sid, const_cast<unsigned char*>(user.data()));
}

bool IsTrustedSid(PSID sid) {
  if (!sid || !IsValidSid(sid)) return false;
  if (IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) return true;
  return RunsUnderWine() && IsProcessUser(sid);
}

AceTrustee TrusteeOf(PSID sid) {
  if (IsTrustedSid(sid)) return AceTrustee::Trusted;
  return IsProcessUser(sid) ? AceTrustee::Self : AceTrustee::Other;
}

AceFacts FactsOfAce(const ACE_HEADER* header) {
  AceFacts facts;
  switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
      // Both keep the mask and then the trustee's SID at the same places.
      const auto* ace = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
      facts.kind = AceKind::Allow;
      facts.mask = ace->Mask;
      facts.trustee = TrusteeOf(const_cast<DWORD*>(&ace->SidStart));
      return facts;
    }
    case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
      // Object entries move the SID; the trustee is taken as unknown, so it never helps.
      facts.kind = AceKind::Allow;
      facts.mask = reinterpret_cast<const ACCESS_ALLOWED_OBJECT_ACE*>(header)->Mask;
      facts.trustee = AceTrustee::Other;
      return facts;
    case ACCESS_DENIED_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_ACE_TYPE:
    case ACCESS_DENIED_OBJECT_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
      facts.kind = AceKind::Deny;
      return facts;
    default:
      facts.kind = AceKind::Other;
      return facts;
  }
}

// A name beside the folder that nothing else uses: its name, ".moved-", the time and the
// process id, and a counter for the rare case that this is taken too.
std::wstring AsideName(const std::wstring& path, unsigned attempt) {
  FILETIME now = {};
  GetSystemTimeAsFileTime(&now);
  const unsigned long long stamp = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return path + L".moved-" + std::to_wstring(stamp) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(attempt);
}

bool CreateProtectedFolder(const std::wstring& path) {
  PSECURITY_DESCRIPTOR raw = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kSecureFolderDescriptor, SDDL_REVISION_1, &raw, nullptr)) {
    return false;
  }
  const LocalSecurityDescriptor descriptor(raw);
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.get(), FALSE};
  return CreateDirectoryW(path.c_str(), &attributes) != FALSE;
}

// Opens the entry itself, whatever it is: a link or junction is not followed.
UniqueHandle OpenEntry(const std::wstring& path, DWORD access) {
  HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  return FileHandle(handle);
}

// The native open, because CreateFileW adds the rights to wait on the handle and to read
// attributes to whatever is asked: where an access list grants nothing, those alone refuse it.
UniqueHandle OpenNativeEntry(const std::wstring& path, ACCESS_MASK access) {
  std::wstring native = L"\\??\\" + path;
  if (native.size() * sizeof(wchar_t) >= 0xFFFF) return {};
  UNICODE_STRING name;
  name.Buffer = native.data();
  name.Length = static_cast<USHORT>(native.size() * sizeof(wchar_t));
  name.MaximumLength = name.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
  IO_STATUS_BLOCK io = {};
  UniqueHandle entry;
  const ULONG share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const NTSTATUS status =
      NtOpenFile(entry.Put(), access, &attributes, &io, share, FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT);
  if (!NT_SUCCESS(status)) {
    SetLastError(RtlNtStatusToDosError(status));
    return {};
  }
  return entry;
}

// Renames whatever is at the path out of the way: a link or junction itself, never what it
// points to.
bool MoveAside(const std::wstring& path) {
  const UniqueHandle entry = OpenEntryItself(path, DELETE);
  if (!entry) return false;
  for (unsigned attempt = 0; attempt < 10; ++attempt) {
    if (RenameByHandle(entry.Get(), AsideName(path, attempt), false)) return true;
    if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

bool IsPlainFolderPiece(const std::wstring& piece) {
  if (piece == L"." || piece == L"..") return false;
  return piece.find_first_of(L":/") == std::wstring::npos;
}

}  // namespace

bool AclAllowsOnlyTrustedWrite(bool hasDacl, const std::vector<AceFacts>& aces) {
  if (!hasDacl) return false;  // no list at all: full access for everybody
  for (const AceFacts& ace : aces) {
    // A denying entry only takes rights away; a later allowing one is judged by itself.
    if (ace.kind != AceKind::Allow) continue;
    if (ace.trustee != AceTrustee::Trusted && (ace.mask & kFolderWriteRights) != 0) return false;
  }
  return true;
}

bool SecureFolderVerdict(bool ownerIsAdminsOrSystem, bool aclAllowsOnlyAdminsSystemWrite, bool isReparsePoint) {
  // The owner may always rewrite the access list, so it counts as much as the list itself.
  return ownerIsAdminsOrSystem && aclAllowsOnlyAdminsSystemWrite && !isReparsePoint;
}

bool SecureFolderVerdict(const FolderFacts& facts) {
  return facts.isFolder &&
         SecureFolderVerdict(facts.ownerTrusted, AclAllowsOnlyTrustedWrite(facts.hasDacl, facts.aces), facts.isReparsePoint);
}

bool PrivateFolderVerdict(const FolderFacts& facts) {
  if (!facts.isFolder || facts.isReparsePoint || !facts.hasDacl) return false;
  if (!facts.ownerTrusted && !facts.ownerSelf) return false;
  for (const AceFacts& ace : facts.aces) {
    if (ace.kind != AceKind::Allow) continue;
    if (ace.trustee == AceTrustee::Other && (ace.mask & kFolderWriteRights) != 0) return false;
  }
  return true;
}

bool ReadFolderFacts(const std::wstring& path, FolderFacts& facts) {
  facts = FolderFacts{};
  // Read from the path as well as from the handle: Wine opens the target of a Unix symbolic
  // link even when asked for the entry itself, and only the path's attributes show the link.
  const DWORD pathAttributes = GetFileAttributesW(path.c_str());
  if (pathAttributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
  }
  const UniqueHandle entry = OpenEntry(path, FILE_READ_ATTRIBUTES | READ_CONTROL);
  if (!entry) return pathAttributes != INVALID_FILE_ATTRIBUTES;  // there, but nothing known: unsafe
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(entry.Get(), &info)) return true;
  const DWORD attributes = info.dwFileAttributes | (pathAttributes == INVALID_FILE_ATTRIBUTES ? 0 : pathAttributes);
  facts.isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  facts.isReparsePoint = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR raw = nullptr;
  if (GetSecurityInfo(entry.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                      nullptr, &dacl, nullptr, &raw) != ERROR_SUCCESS) {
    return true;
  }
  const LocalSecurityDescriptor descriptor(raw);
  facts.ownerTrusted = IsTrustedSid(owner);
  facts.ownerSelf = IsProcessUser(owner);
  facts.hasDacl = dacl != nullptr;
  if (dacl) {
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      void* ace = nullptr;
      if (!GetAce(dacl, i, &ace)) {
        // An entry that cannot be read could grant anything.
        facts.aces.push_back(AceFacts{AceKind::Allow, AceTrustee::Other, GENERIC_ALL});
        continue;
      }
      facts.aces.push_back(FactsOfAce(static_cast<const ACE_HEADER*>(ace)));
    }
  }
  return true;
}

bool IsPrivateFolder(const std::wstring& path) {
  FolderFacts facts;
  return ReadFolderFacts(path, facts) && PrivateFolderVerdict(facts);
}

UniqueHandle OpenEntryItself(const std::wstring& path, ACCESS_MASK access) {
  const DWORD pathAttributes = GetFileAttributesW(path.c_str());
  UniqueHandle entry = OpenNativeEntry(path, access);
  if (!entry || pathAttributes == INVALID_FILE_ATTRIBUTES || (pathAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return entry;
  }
  // The path shows a link. Wine opens the target of a Unix symbolic link even when asked for
  // the link itself; a second look, with only the right to read attributes, tells whether the
  // system opened the link: if it did not, the entry is not handed out.
  const UniqueHandle look = OpenNativeEntry(path, FILE_READ_ATTRIBUTES);
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!look || !GetFileInformationByHandle(look.Get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return {};
  }
  return entry;
}

bool RemoveLinkItself(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  const UniqueHandle entry = OpenEntryItself(path, DELETE);
  if (!entry) return false;
  FILE_DISPOSITION_INFO disposition = {TRUE};
  return SetFileInformationByHandle(entry.Get(), FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

bool EnsureSecureFolder(const std::wstring& path) {
  // A few rounds: whoever put something in the way may do it again between the move and the
  // creation; then the new thing is judged and moved aside like the first.
  for (int round = 0; round < 5; ++round) {
    FolderFacts facts;
    if (ReadFolderFacts(path, facts)) {
      if (SecureFolderVerdict(facts)) return true;
      if (!MoveAside(path)) return false;
    }
    if (!CreateProtectedFolder(path) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

std::wstring ClaimSecureFolder(const std::wstring& path) {
  if (EnsureSecureFolder(path)) return path;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::wstring part = RandomNamePart();
    if (part.empty()) return {};
    const std::wstring fresh = path + L"-" + part;
    if (!CreateProtectedFolder(fresh)) {
      if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return {};
    }
    FolderFacts facts;
    if (ReadFolderFacts(fresh, facts) && SecureFolderVerdict(facts)) return fresh;
    return {};
  }
  return {};
}

bool CreateSecureSubfolder(const std::wstring& secureFolder, const std::wstring& relative) {
  std::wstring folder = secureFolder;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find(L'\\', start);
    if (end == std::wstring::npos) end = relative.size();
    const std::wstring piece = relative.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    if (!IsPlainFolderPiece(piece)) return false;
    folder += L"\\" + piece;
    if (CreateDirectoryW(folder.c_str(), nullptr)) continue;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    FolderFacts facts;
    if (!ReadFolderFacts(folder, facts) || !facts.isFolder || facts.isReparsePoint) return false;
  }
  return true;
}

}  // namespace freshen
