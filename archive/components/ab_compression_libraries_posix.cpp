// zlib and bzip2 loaded by their sonames at the first gzip or bzip2 file: loading them costs
// every start of a program, and hardly any run meets such a file. They are looked up on the
// system's library path only: the program's private library folder holds neither, and a
// look-up there would fail at each load.
#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "archive/components/ab_compression_libraries.h"
#include "archive/core/ab_exceptions.h"

namespace pelmora {
namespace {

template <typename Fn>
bool resolve(void* library, Fn& slot, const char* name) {
    slot = reinterpret_cast<Fn>(dlsym(library, name));
    return slot != nullptr;
}

bool resolveZlib(void* library, TZlibEntryPoints& table) {
    return resolve(library, table.inflateInit2_, "inflateInit2_") &&
           resolve(library, table.inflate, "inflate") &&
           resolve(library, table.inflateEnd, "inflateEnd");
}

bool resolveBzip2(void* library, TBzip2EntryPoints& table) {
    return resolve(library, table.BZ2_bzDecompressInit, "BZ2_bzDecompressInit") &&
           resolve(library, table.BZ2_bzDecompress, "BZ2_bzDecompress") &&
           resolve(library, table.BZ2_bzDecompressEnd, "BZ2_bzDecompressEnd");
}

// One library's table, written under `lock` by the first use (which then sets `settled`) and
// only read after that, by any thread.
template <typename Table>
class LazyLibrary {
public:
    using Resolver = bool (*)(void* library, Table& table);
    // systemNames: the sonames to try, in order.
    LazyLibrary(std::vector<std::string> systemNames, Resolver resolver)
        : systemNames_(std::move(systemNames)), resolver_(resolver) {}

    // The table, or null when the library cannot be loaded or lacks an entry point.
    const Table* get() {
        // Once settled, the answer is only read: the check costs an atomic load.
        if (!settled_.load(std::memory_order_acquire)) {
            const std::lock_guard guard(lock_);
            if (!settled_.load(std::memory_order_relaxed)) {
                usable_ = load();
                settled_.store(true, std::memory_order_release);
            }
        }
        return usable_ ? &table_ : nullptr;
    }

    void rename(const std::string& name) {
        const std::lock_guard guard(lock_);
        chosenName_ = name;
        table_ = Table{};
        usable_ = false;
        settled_.store(false, std::memory_order_release);
    }

private:
    // A library that loaded stays loaded: the table's addresses point into it.
    bool load() {
        if (!chosenName_.empty()) return load(chosenName_);
        for (const std::string& name : systemNames_) {
            if (load(name)) return true;
        }
        return false;
    }

    bool load(const std::string& name) {
        // RTLD_LOCAL keeps the library's names out of the global namespace, where another copy
        // of it that the program links may be.
        void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) return false;
        if (resolver_(library, table_)) return true;
        table_ = Table{};
        dlclose(library);
        return false;
    }

    const std::vector<std::string> systemNames_;
    const Resolver resolver_;
    std::string chosenName_;
    std::mutex lock_;
    std::atomic<bool> settled_{false};
    Table table_{};
    bool usable_ = false;
};

// zlib's soname is libz.so.1 on every Linux system. bzip2's is libbz2.so.1.0 on Debian and its
// derivatives, libbz2.so.1 on Fedora, Arch and most others.
LazyLibrary<TZlibEntryPoints>& zlib() {
    static LazyLibrary<TZlibEntryPoints> library({"libz.so.1"}, resolveZlib);
    return library;
}

LazyLibrary<TBzip2EntryPoints>& bzip2() {
    static LazyLibrary<TBzip2EntryPoints> library({"libbz2.so.1.0", "libbz2.so.1"}, resolveBzip2);
    return library;
}

}  // namespace

const TZlibEntryPoints& LoadZlib() {
    if (const TZlibEntryPoints* table = zlib().get()) return *table;
    throw EAbNoZlib();
}

const TBzip2EntryPoints& LoadBzip2() {
    if (const TBzip2EntryPoints* table = bzip2().get()) return *table;
    throw EAbNoBzip2();
}

void SetZlibNameForTesting(const std::string& soname) {
    zlib().rename(soname);
}

void SetBzip2NameForTesting(const std::string& soname) {
    bzip2().rename(soname);
}

}  // namespace pelmora
