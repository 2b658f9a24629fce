// The built window programs carry the manifest, the version strings, the icon group and the
// banner: read back with the Windows resource functions.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

#include "shared/handles.h"
#include "tests/support/scratch.h"

using namespace shared;

namespace {

// One built program: its file in the bin folder and the FileDescription and InternalName it must
// carry. internalName also labels each trace.
struct Program {
  const wchar_t* file;
  const wchar_t* description;
  const wchar_t* internalName;
};
const Program kPrograms[] = {
    {L"VelmoraDodududi.exe", L"Velmora Dodududi - play two Velmora Chronicles characters", L"launcher"},
    {L"VelmoraDodududi-Setup.exe", L"Velmora Dodududi Setup", L"setup"},
};

std::wstring ProgramPath(const Program& p) {
  // Resolves the program from the test program's folder through ..\bin.
  return testing_support::TestProgramFolder() + L"\\..\\bin\\" + p.file;
}

// Copies a resource's bytes, with the length from SizeofResource. Returns an empty string when the
// resource is not found or cannot be locked, so the callers' size checks catch a missing resource.
std::string ResourceBytes(HMODULE module, LPCWSTR name, LPCWSTR type) {
  HRSRC found = FindResourceW(module, name, type);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const char* data = static_cast<const char*>(LockResource(loaded));
  return data ? std::string(data, SizeofResource(module, found)) : std::string();
}

UniqueLibrary OpenImage(const Program& p) {
  // Loads the file only as a data file and image resource, so none of its code runs. UniqueLibrary
  // frees it when it goes out of scope.
  return UniqueLibrary(
      LoadLibraryExW(ProgramPath(p).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
}

TEST(WindowProgramResources, ManifestAsksForWhatThePagesNeed) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(testing::Message() << p.internalName);
    UniqueLibrary image = OpenImage(p);
    ASSERT_TRUE(image);
    const std::string manifest = ResourceBytes(image.Get(), MAKEINTRESOURCEW(1), RT_MANIFEST);
    // Each fragment is searched for as raw text in the manifest with resource id 1.
    for (const char* needed : {"level=\"asInvoker\"", ">PerMonitorV2<", ">true/pm<",
                               "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                               "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
      EXPECT_NE(manifest.find(needed), std::string::npos) << needed;
    }
  }
}

std::wstring VersionString(const std::string& block, const wchar_t* name) {
  wchar_t* value = nullptr;
  UINT length = 0;
  const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  // Looks the name up under one fixed string table of the version block. Returns an empty string
  // when the lookup fails or gives no value.
  if (!VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) || !value) return {};
  return value;
}

TEST(WindowProgramResources, VersionStringsNameTheProgram) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(testing::Message() << p.internalName);
    const std::wstring path = ProgramPath(p);
    DWORD ignored = 0;
    // The first call gives the buffer size. On failure the size is 0, so block is empty and the
    // assert below stops.
    std::string block(GetFileVersionInfoSizeW(path.c_str(), &ignored), '\0');
    ASSERT_FALSE(block.empty());
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010001u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010001u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    EXPECT_EQ(VersionString(block, L"CompanyName"), L"Lantern Fellowship");
    EXPECT_EQ(VersionString(block, L"ProductName"), L"Velmora Dodududi");
    EXPECT_EQ(VersionString(block, L"FileVersion"), L"1.1.0.0");
    EXPECT_EQ(VersionString(block, L"ProductVersion"), L"1.1.0.0");
    EXPECT_EQ(VersionString(block, L"FileDescription"), p.description);
    EXPECT_EQ(VersionString(block, L"InternalName"), p.internalName);
    EXPECT_EQ(VersionString(block, L"OriginalFilename"), p.file);
  }
}

#pragma pack(push, 2)
// Two-byte packing makes the entry 14 bytes, as stored after the 6-byte group header. Without it,
// padding would make it 16 bytes and misplace every entry after the first.
struct GroupIconEntry {  // an entry of RT_GROUP_ICON
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST(WindowProgramResources, IconGroupHoldsNineSizesAt32Bits) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(testing::Message() << p.internalName);
    UniqueLibrary image = OpenImage(p);
    ASSERT_TRUE(image);
    const std::string group = ResourceBytes(image.Get(), MAKEINTRESOURCEW(1), RT_GROUP_ICON);
    ASSERT_GE(group.size(), 6u);
    // The entry count sits at offset 4 of the header, after the reserved and type words.
    const WORD count = *reinterpret_cast<const WORD*>(group.data() + 4);
    // For example, nine entries need exactly 6 + 9 × 14 = 132 bytes.
    ASSERT_EQ(group.size(), 6u + count * sizeof(GroupIconEntry));
    std::set<int> sizes;
    for (WORD i = 0; i < count; ++i) {
      const auto* entry = reinterpret_cast<const GroupIconEntry*>(group.data() + 6 + i * sizeof(GroupIconEntry));
      // A width byte of 0 stands for 256.
      const int side = entry->width == 0 ? 256 : entry->width;
      sizes.insert(side);
      EXPECT_EQ(entry->bitCount, 32) << side;
      // Each entry's id names its image. The test reads the start of each image as a
      // BITMAPINFOHEADER whose width must match the entry.
      const std::string icon = ResourceBytes(image.Get(), MAKEINTRESOURCEW(entry->id), RT_ICON);
      ASSERT_GE(icon.size(), sizeof(BITMAPINFOHEADER)) << side;
      const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(icon.data());
      EXPECT_EQ(header->biWidth, side);
      EXPECT_EQ(header->biBitCount, 32) << side;
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 20, 24, 32, 40, 48, 64, 128, 256}));
  }
}

TEST(WindowProgramResources, BannerIs1200By300At24Bits) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(testing::Message() << p.internalName);
    UniqueLibrary image = OpenImage(p);
    ASSERT_TRUE(image);
    const std::string banner = ResourceBytes(image.Get(), MAKEINTRESOURCEW(2), RT_BITMAP);
    ASSERT_GE(banner.size(), sizeof(BITMAPINFOHEADER));
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(banner.data());
    EXPECT_EQ(header->biWidth, 1200);
    // A negative height marks a top-down bitmap, so only the magnitude is checked.
    EXPECT_EQ(std::abs(header->biHeight), 300);
    EXPECT_EQ(header->biBitCount, 24);
    EXPECT_EQ(header->biCompression, static_cast<DWORD>(BI_RGB));
    // Each row holds 1200 × 3 = 3600 bytes, a multiple of 4, so no row padding is needed. With 300
    // rows that is 1,080,000 bytes after the header and no colour table.
    EXPECT_EQ(banner.size(), sizeof(BITMAPINFOHEADER) + 1200u * 3 * 300);
  }
}

}  // namespace
