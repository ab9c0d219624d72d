#include "spotlight/cache_file.h"

#include <algorithm>
#include <random>
#include <vector>

#include "util/random_seed.h"
#include "util/stop_request.h"

namespace fs = std::filesystem;

std::unique_ptr<TReplacementFile> TReplacementFile::Create(const fs::path& target,
                                                           std::u16string& reason) {
    std::mt19937_64 entropy(RandomSeed());
    bool taken = true;
    for (int attempt = 0; attempt < 100 && taken; ++attempt) {
        fs::path name = target.parent_path() / (".pelmora-harvest-" + std::to_string(entropy()));
        const intptr_t file = replacementfile::createNew(name, taken, reason);
        if (file != -1) {
            return std::unique_ptr<TReplacementFile>(
                new TReplacementFile(file, std::move(name), target));
        }
    }
    return nullptr;
}

TReplacementFile::~TReplacementFile() {
    std::u16string ignored;
    close(ignored);
    if (!FCommitted) replacementfile::remove(FName);
}

bool TReplacementFile::Write(const uint8_t* data, size_t count, std::u16string& reason) {
    return replacementfile::write(FHandle, data, count, reason);
}

bool TReplacementFile::close(std::u16string& reason) {
    if (!FOpen) return true;
    FOpen = false;
    return replacementfile::close(FHandle, reason);
}

bool TReplacementFile::Commit(std::u16string& reason) {
    if (!close(reason) || !replacementfile::replace(FName, FTarget, reason)) return false;
    FCommitted = true;
    return true;
}

std::u16string CopyCacheFile(const TCacheFile& source, uint64_t size,
                             const std::filesystem::path& target) {
    std::u16string reason;
    const std::unique_ptr<TReplacementFile> copy = TReplacementFile::Create(target, reason);
    if (!copy) return reason;
    std::vector<uint8_t> buffer(1 << 20);
    for (uint64_t done = 0; done < size; done += buffer.size()) {
        if (StopRequested()) return u"stopped";
        const size_t want = size_t(std::min<uint64_t>(buffer.size(), size - done));
        if (source.ReadAt(done, buffer.data(), want) != want) {
            return u"the cache file could not be read to its end";
        }
        if (!copy->Write(buffer.data(), want, reason)) return reason;
    }
    copy->Commit(reason);
    return reason;
}
