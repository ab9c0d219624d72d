// Changes to the test process itself that last for a scope: an environment variable, and the
// effective user.
#pragma once

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <string>

namespace testsupport {

// Sets an environment variable of the process for the scope, and restores its earlier value
// (or its absence) afterwards.
class EnvironmentScope {
public:
    EnvironmentScope(const char* name, const char* value) : FName(name) {
        const char* earlier = std::getenv(name);
        FHadValue = earlier != nullptr;
        if (earlier) FEarlier = earlier;
        set(value);
    }
    ~EnvironmentScope() { set(FHadValue ? FEarlier.c_str() : nullptr); }
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
    void set(const char* value) {
#ifdef _WIN32
        _putenv_s(FName.c_str(), value ? value : "");  // an empty value removes it
#else
        if (value)
            ::setenv(FName.c_str(), value, 1);
        else
            ::unsetenv(FName.c_str());
#endif
    }
    std::string FName;
    std::string FEarlier;
    bool FHadValue = false;
};

// Drops the effective user to "nobody" for the scope when the tests run as root, so that
// file permissions are enforced on the code under test as they would be for a user. Windows
// has no such switch; there the scope changes nothing.
class UnprivilegedScope {
public:
#ifdef _WIN32
    UnprivilegedScope() : FWasRoot(false) {}
#else
    UnprivilegedScope() : FWasRoot(::geteuid() == 0) {
        if (FWasRoot && ::seteuid(65534) != 0) std::abort();
    }
    ~UnprivilegedScope() {
        if (FWasRoot && ::seteuid(0) != 0) std::abort();
    }
#endif
    UnprivilegedScope(const UnprivilegedScope&) = delete;
    UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

private:
    bool FWasRoot;
};

}  // namespace testsupport
