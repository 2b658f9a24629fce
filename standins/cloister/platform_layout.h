#pragma once
// What makes up an installed stand-in platform: the files of its program folder and the name
// of its service. The test library's installer and the Classic installer both lay out this.

namespace standin {

inline constexpr wchar_t kStandinPlatformFolder[] = L"C:\\Program Files\\Cloister";
inline constexpr wchar_t kStandinServiceName[] = L"ClstSvc";
inline constexpr wchar_t kStandinServiceProgram[] = L"ClstSvc.exe";
inline constexpr const wchar_t* kStandinPlatformPrograms[] = {L"Portal.exe", L"ClstIni.exe", L"ClstDll.dll",
                                                              L"DrvCtl.exe", L"ClstSvc.exe"};

}  // namespace standin
