// zlib loaded by its soname at the first MSZIP folder: loading it costs every start of a
// program, and most programs that use the library never meet an MSZIP folder.
#include <dlfcn.h>

#include <atomic>
#include <mutex>

#include "zlib_api.h"

namespace cabinet {
namespace {

// zlib's ABI has been 1 since 1.0; every Linux system installs it under this name.
constexpr char kZlibSoname[] = "libz.so.1";

// The table is written under loadLock by the first call (which then sets `settled`) and only
// read after that, by any thread.
std::mutex loadLock;
std::atomic<bool> settled{false};
const char* soname = kZlibSoname;
ZlibApi table;
bool usable = false;

template <typename Fn>
bool resolve(void* library, Fn& slot, const char* name) {
    slot = reinterpret_cast<Fn>(dlsym(library, name));
    return slot != nullptr;
}

// Fills `api` from the library of that name; false when it cannot be loaded or lacks an entry
// point. A library that loaded stays loaded: the table's addresses point into it.
bool load(const char* name, ZlibApi& api) {
    // RTLD_LOCAL keeps zlib's names out of the global namespace, where another copy of zlib
    // that the program links may be.
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    const bool complete = resolve(library, api.inflateInit2_, "inflateInit2_") &&
                          resolve(library, api.inflate, "inflate") &&
                          resolve(library, api.inflateEnd, "inflateEnd") &&
                          resolve(library, api.inflateReset, "inflateReset") &&
                          resolve(library, api.inflateSetDictionary, "inflateSetDictionary") &&
                          resolve(library, api.inflateGetDictionary, "inflateGetDictionary") &&
                          resolve(library, api.deflateInit2_, "deflateInit2_") &&
                          resolve(library, api.deflate, "deflate") &&
                          resolve(library, api.deflateEnd, "deflateEnd") &&
                          resolve(library, api.deflateReset, "deflateReset");
    if (!complete) {
        api = ZlibApi{};
        dlclose(library);
    }
    return complete;
}

}  // namespace

const ZlibApi* zlibApi() {
    // Once settled, the answer is only read: the check costs an atomic load.
    if (!settled.load(std::memory_order_acquire)) {
        const std::lock_guard guard(loadLock);
        if (!settled.load(std::memory_order_relaxed)) {
            usable = load(soname, table);
            settled.store(true, std::memory_order_release);
        }
    }
    return usable ? &table : nullptr;
}

void setZlibSonameForTesting(const char* name) {
    const std::lock_guard guard(loadLock);
    soname = name ? name : kZlibSoname;
    table = ZlibApi{};
    usable = false;
    settled.store(false, std::memory_order_release);
}

}  // namespace cabinet
