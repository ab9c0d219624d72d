// Which cabinet library the binding loads in this run, for the cases where the platform's
// library under Wine departs from Microsoft's published contract: those cases say so and are
// skipped there, by name, while they still run against ours (and against Windows' own).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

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

// Cases where Wine's cabinet.dll departs from the contract, by test name (with the case's name
// for a parameterised test), each with what Wine does and why ours does otherwise.
using WineDepartures = std::map<std::string_view, const char*>;

// The reason to skip the running test: set only when this run binds Wine's library and the
// test is one of the departures.
inline const char* wineDeparture(const WineDepartures& departures) {
    if (!bindsWineCabinetLibrary()) return nullptr;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    auto found = departures.find(test->name());
    return found == departures.end() ? nullptr : found->second;
}

}  // namespace testsupport
