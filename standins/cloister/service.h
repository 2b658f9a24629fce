#pragma once
// The stand-in platform's service "ClstSvc": registering it for a platform folder, starting,
// stopping and removing it. Shared by the test library's installer and the Classic installer.

#include <string>

namespace standin {

enum class ServiceStart { Startable, Disabled };

// Registers "ClstSvc" (demand start) with the quoted path of the folder's ClstSvc.exe as its
// "ImagePath", or points an existing registration there. `Disabled` registers it the same way
// but with the start type that makes every start fail.
bool RegisterStandinService(const std::wstring& folder, ServiceStart start = ServiceStart::Startable);
// True once the service runs (waits up to about 10 seconds).
bool StartStandinService();
// True once the service is stopped; false when it is not registered.
bool StopStandinService();
// Stops the service and deletes its registration; true when it is gone afterwards.
bool RemoveStandinService();
bool IsStandinServiceRegistered();

}  // namespace standin
