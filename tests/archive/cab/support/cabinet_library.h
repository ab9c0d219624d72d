// Which cabinet library the binding loads in this run, for the cases where the platform's
// library under Wine departs from Microsoft's published contract: those cases say so and are
// skipped there, by name, while they still run against ours (and against Windows' own).
#pragma once

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace testsupport {

// The binding loads the platform's cabinet.dll: on Windows, when the environment names no
// other library (or names that one).
inline bool bindsPlatformLibrary() {
#ifdef _WIN32
    const char* chosen = std::getenv("PELMORA_CABINET_LIBRARY");
    return chosen == nullptr || *chosen == '\0' || _stricmp(chosen, "cabinet.dll") == 0;
#else
    return false;
#endif
}

// The program runs under Wine, whose cabinet.dll is its own implementation.
inline bool runsUnderWine() {
#ifdef _WIN32
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

// The cabinet library of this run is Wine's.
inline bool bindsWineCabinetLibrary() {
    return bindsPlatformLibrary() && runsUnderWine();
}

}  // namespace testsupport
