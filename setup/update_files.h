#pragma once
// The installed files an update replaces, all or nothing: each new file is written beside its
// place first, then every previous file is moved aside and the new ones take their places. The
// previous files stay aside until the new launcher has started; then they go, or they are put
// back. Every state the install folder can be in during an update is made and undone here.

#include <string>
#include <vector>

namespace setup {

// Where a previous file is kept while the update is not yet decided: beside it, with this
// added to its name.
inline constexpr wchar_t kAsideSuffix[] = L".previous";
// Where a new file is written before it takes its place.
inline constexpr wchar_t kNewSuffix[] = L".new";

// One installed file in the update: its path, and how far the update has got with it.
struct SwappedFile {
  std::wstring name;  // one of UpdatedFileNames()
  std::wstring path;
  bool asideMade = false;  // the previous file is at path + kAsideSuffix
  bool placed = false;     // the new file is at path
};
struct FileSwap {
  std::vector<SwappedFile> files;
};

// The names of the installed files an update replaces: the launcher, the notices text and the
// uninstaller, in that order.
std::vector<std::wstring> UpdatedFileNames();

// Puts the new launcher and notices (from this program's payloads) and this program itself (as
// the uninstaller) in place in `installFolder`, keeping the previous files aside. False when
// any of it fails; then the folder is as it was (what was moved is put back).
bool PutNewFilesInPlace(const std::wstring& installFolder, FileSwap* swap);

// Puts the previous files back in their places; a new file that is still held (its program
// has not ended yet) is moved to its name + ".old" and goes at the next restart. False when
// some previous file could not be put back (it stays aside, under its name + ".previous").
bool PutPreviousFilesBack(FileSwap& swap);

// The update stands: the previous files go now, or at the next restart when they are held.
void DiscardPreviousFiles(const FileSwap& swap);

// An update cut short (the computer went off, the setup was ended) leaves previous files aside:
// they are put back, since the new ones never were seen to work, and stray new files go. True
// when anything was put back.
bool RecoverInterruptedUpdate(const std::wstring& installFolder);

}  // namespace setup
