#pragma once
// Where a box keeps its own copies of the computer's files.

#include <array>
#include <string>

namespace shared {

// The device name of each drive letter A to Z ("\Device\HarddiskVolume3"), empty when unused.
using DriveDevices = std::array<std::wstring, 26>;

// The path at which the box rooted at `boxRoot` keeps its copy of `hostPath`: below
// "user\current" for paths inside the profile folder, below "drive\<letter>" for the rest;
// empty for network and relative paths.
std::wstring MapIntoBox(const std::wstring& boxRoot, const std::wstring& hostPath, const std::wstring& profileFolder);

// Turns the file root the platform reports ("\??\C:\..." or a device path) into a drive-letter
// path; empty when no drive letter holds the device.
std::wstring BoxFilePathToFolder(const std::wstring& platformPath, const DriveDevices& devices);
DriveDevices CurrentDriveDevices();

// The default file root: system drive + "\Sandbox\" + user + "\" + box.
std::wstring DefaultBoxRoot(const std::wstring& systemDrive, const std::wstring& userName, const std::wstring& boxName);

std::wstring BoxRootFolder(const std::wstring& boxName);
std::wstring BoxPath(int number, const std::wstring& hostPath);
bool IsBoxReady(int number);

}  // namespace shared
