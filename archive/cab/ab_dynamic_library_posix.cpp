#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/cab/ab_dynamic_library.h"
#include "archive/core/ab_platform.h"
#include "cabinet.h"

namespace pelmora::dynlib {
namespace {

// A library named without a folder is looked for relative to the executable first: in the
// private library folder, where the installed libcabinet.so lies, then in lib/ beside bin/,
// where the test stand-ins lie. Found by its full path, it needs no run path in the
// executable: a run path would be searched in vain for every other library at each start, and
// the loader applies it only to calls from the executable itself anyway, not to a call routed
// through an interposed dlopen (sanitizers, preloaded tools). Windows likewise looks in the
// program's folder first.
std::vector<std::string> besideProgram(const std::string& name) {
    const std::u16string program = platform::programFilePath();
    if (program.empty()) return {};
    const std::filesystem::path folder = std::filesystem::path(program).parent_path();
    return {(folder / PELMORA_PRIVATE_LIBDIR_FROM_BIN / name).lexically_normal().string(),
            (folder.parent_path() / "lib" / name).string()};
}

// The programs carry a copy of the cabinet library: named by its bare name, the library is that
// copy, bound without loading a file. Loading one costs about a twentieth of a millisecond, a
// noticeable share of a run on a small pack. A name with a folder, or another name, still
// loads that file (a test's stand-in, another build of the library).
char builtInCabinet;

void* builtInCabinetSymbol(const char* symbol) {
    struct TEntryPoint {
        const char* Name;
        void* Address;
    };
    static const TEntryPoint kEntryPoints[] = {
        {"FDICreate", reinterpret_cast<void*>(&::FDICreate)},
        {"FDIIsCabinet", reinterpret_cast<void*>(&::FDIIsCabinet)},
        {"FDICopy", reinterpret_cast<void*>(&::FDICopy)},
        {"FDIDestroy", reinterpret_cast<void*>(&::FDIDestroy)},
        {"FCICreate", reinterpret_cast<void*>(&::FCICreate)},
        {"FCIAddFile", reinterpret_cast<void*>(&::FCIAddFile)},
        {"FCIFlushCabinet", reinterpret_cast<void*>(&::FCIFlushCabinet)},
        {"FCIFlushFolder", reinterpret_cast<void*>(&::FCIFlushFolder)},
        {"FCIDestroy", reinterpret_cast<void*>(&::FCIDestroy)},
    };
    for (const TEntryPoint& entry : kEntryPoints) {
        if (std::strcmp(entry.Name, symbol) == 0) return entry.Address;
    }
    return nullptr;
}

}  // namespace

ModuleHandle loadLibrary(const std::string& name) {
    if (name == cabinetLibraryName()) return &builtInCabinet;
    // RTLD_LOCAL keeps the library's symbols out of the global namespace: a test library
    // and the real one may both be loaded without one resolving against the other.
    constexpr int kFlags = RTLD_NOW | RTLD_LOCAL;
    if (name.find('/') == std::string::npos) {
        for (const std::string& local : besideProgram(name)) {
            if (void* module = dlopen(local.c_str(), kFlags)) return module;
        }
    }
    return dlopen(name.c_str(), kFlags);
}

void* findSymbol(ModuleHandle module, const char* symbol) {
    if (module == &builtInCabinet) return builtInCabinetSymbol(symbol);
    return module ? dlsym(module, symbol) : nullptr;
}

const char* cabinetLibraryName() {
    return "libcabinet.so";
}

}  // namespace pelmora::dynlib
