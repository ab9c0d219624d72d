#include "cabinet_source.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace cabinet {

namespace {

constexpr uint32_t kFirstDirectoryRead = 4096;
// The largest directory the format allows (every name and reserved area at its limit) fits.
constexpr size_t kMaxDirectory = size_t{64} << 20;

uint64_t fnv1a(uint64_t hash, const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 0x100000001B3ull;
    return hash;
}

int errorFor(ParseStatus status) {
    switch (status) {
        case ParseStatus::ok:
            return FDIERROR_NONE;
        case ParseStatus::notCabinet:
            return FDIERROR_NOT_A_CABINET;
        case ParseStatus::badVersion:
            return FDIERROR_UNKNOWN_CABINET_VERSION;
        case ParseStatus::truncated:
        case ParseStatus::corrupt:
            break;
    }
    return FDIERROR_CORRUPT_CABINET;
}

}  // namespace

void CabDirectory::release(const Allocator& alloc) {
    alloc.deallocate(bytes);
    alloc.deallocate(folders);
    alloc.deallocate(files);
    *this = CabDirectory{};
}

void CabinetSource::attach(const Allocator* alloc, const FdiIo* io, KeptDirectory* kept) {
    alloc_ = alloc;
    io_ = io;
    kept_ = kept;
}

void CabinetSource::release() {
    close();
    if (alloc_) alloc_->deallocate(buffer_);
    buffer_ = nullptr;
    bufferSize_ = 0;
    bufferFill_ = 0;
}

// The read buffer is made when a cabinet is opened, no larger than the cabinet: a theme pack
// of a few kilobytes then costs a small allocation instead of a large one, which the C library
// would map and unmap with system calls of its own.
bool CabinetSource::reserveBuffer(uint32_t size) {
    constexpr uint32_t kPage = 4096;
    size = std::min(kReadBufferSize, (std::max(size, kPage) + kPage - 1) / kPage * kPage);
    if (buffer_ && bufferSize_ >= size) return true;
    auto* larger = static_cast<uint8_t*>(alloc_->allocate(size));
    if (!larger) return false;
    alloc_->deallocate(buffer_);
    buffer_ = larger;
    bufferSize_ = size;
    bufferFill_ = 0;
    return true;
}

int CabinetSource::open(const char* path) {
    close();
    handle_ = io_->open(const_cast<char*>(path), CAB_O_RDONLY | CAB_O_BINARY, CAB_S_IREAD);
    if (handle_ == kNoHandle) return FDIERROR_CABINET_NOT_FOUND;
    copyName(path_, path, sizeof path_);
    if (!takeKeptDirectory(path)) {
        int error = readDirectory();
        if (error != FDIERROR_NONE) {
            close();
            bufferFill_ = 0;
            return error;
        }
        computeIdentity(path);
    }
    if (!reserveBuffer(fileSize_ > 0 ? static_cast<uint32_t>(fileSize_) : kReadBufferSize)) {
        close();
        return FDIERROR_ALLOC_FAIL;
    }
    // The buffered blocks stay good for the same, unchanged cabinet opened again: a pass that
    // resumes inside a folder need not read them twice.
    if (dir_.identity != bufferIdentity_) bufferFill_ = 0;
    return FDIERROR_NONE;
}

bool CabinetSource::takeKeptDirectory(const char* path) {
    CabDirectory& kept = kept_ ? kept_->directory : dir_;
    if (!kept_ || !kept.bytes || std::strcmp(kept_->path, path) != 0) return false;
    // The same name is not yet the same cabinet: its leading bytes, as far as the directory
    // reaches, and its size must be those kept. One read and a comparison, no parse.
    uint8_t* fresh = static_cast<uint8_t*>(alloc_->allocate(kept.end));
    if (!fresh) return false;
    filePosition_ = kUnknownPosition;
    bool same = io_->seek(handle_, 0, kSeekSet) == 0 &&
                io_->read(handle_, fresh, static_cast<uint32_t>(kept.end)) == kept.end &&
                std::memcmp(fresh, kept.bytes, kept.end) == 0 &&
                io_->seek(handle_, 0, kSeekEnd) == kept_->fileSize;
    alloc_->deallocate(fresh);
    if (!same) {
        kept.release(*alloc_);
        return false;
    }
    dir_ = std::exchange(kept, CabDirectory{});
    fileSize_ = kept_->fileSize;
    return true;
}

void CabinetSource::keepDirectory() {
    // A directory far larger than any real cabinet's is not held on to between passes.
    constexpr size_t kLargestKept = size_t{4} << 20;
    if (!kept_ || dir_.identity == 0 || !dir_.bytes || dir_.end > kLargestKept) return;
    kept_->directory.release(*alloc_);
    copyName(kept_->path, path_, sizeof kept_->path);
    kept_->fileSize = fileSize_;
    kept_->directory = std::exchange(dir_, CabDirectory{});
}

void CabinetSource::close() {
    if (handle_ != kNoHandle) {
        io_->close(handle_);
        bufferIdentity_ = dir_.identity;
        keepDirectory();
    }
    handle_ = kNoHandle;
    if (alloc_) dir_.release(*alloc_);
    dir_ = CabDirectory{};
}

// Reads the leading bytes of the file, more each time, until the whole directory is in memory.
int CabinetSource::readDirectory() {
    filePosition_ = kUnknownPosition;
    size_t want = kFirstDirectoryRead;
    for (;;) {
        alloc_->deallocate(dir_.bytes);
        dir_.bytes = static_cast<uint8_t*>(alloc_->allocate(want));
        dir_.size = 0;
        if (!dir_.bytes) return FDIERROR_ALLOC_FAIL;
        if (io_->seek(handle_, 0, kSeekSet) != 0) return FDIERROR_CORRUPT_CABINET;
        uint32_t got = io_->read(handle_, dir_.bytes, static_cast<uint32_t>(want));
        if (got == UINT32_MAX || got > want) return FDIERROR_CORRUPT_CABINET;
        dir_.size = got;
        ParseStatus status = measureCabDirectory(dir_.bytes, got, dir_.end);
        if (status == ParseStatus::ok) return parseDirectory();
        if (status != ParseStatus::truncated) return errorFor(status);
        if (got < kCabHeaderSize) {
            return got >= 4 ? FDIERROR_CORRUPT_CABINET : FDIERROR_NOT_A_CABINET;
        }
        if (got < want || want >= kMaxDirectory) return FDIERROR_CORRUPT_CABINET;
        want *= 4;
    }
}

int CabinetSource::parseDirectory() {
    CabHeader& header = dir_.header;
    if (auto s = parseCabHeader(dir_.bytes, dir_.size, header); s != ParseStatus::ok)
        return errorFor(s);
    if (header.folderCount > 0) {
        dir_.folders =
            static_cast<CabFolder*>(alloc_->allocate(sizeof(CabFolder) * header.folderCount));
        if (!dir_.folders) return FDIERROR_ALLOC_FAIL;
    }
    for (unsigned i = 0; i < header.folderCount; ++i) {
        dir_.folders[i] = CabFolder{};
        if (auto s = parseCabFolder(dir_.bytes, dir_.size, header, i, dir_.folders[i]);
            s != ParseStatus::ok)
            return errorFor(s);
    }
    if (header.fileCount > 0) {
        dir_.files = static_cast<CabFile*>(alloc_->allocate(sizeof(CabFile) * header.fileCount));
        if (!dir_.files) return FDIERROR_ALLOC_FAIL;
    }
    size_t offset = header.filesStart();
    bool fromPrev = false, toNext = false;
    for (unsigned i = 0; i < header.fileCount; ++i) {
        dir_.files[i] = CabFile{};
        if (auto s = parseCabFile(dir_.bytes, dir_.size, offset, dir_.files[i], offset);
            s != ParseStatus::ok)
            return errorFor(s);
        uint16_t folder = dir_.files[i].folder;
        if (folder == kFolderContinuedFromPrev || folder == kFolderContinuedPrevAndNext)
            fromPrev = true;
        if (folder == kFolderContinuedToNext || folder == kFolderContinuedPrevAndNext)
            toNext = true;
    }
    dir_.continuesFromPrev = fromPrev && header.hasPrev() && header.folderCount > 0;
    dir_.continuesToNext = toNext && header.hasNext() && header.folderCount > 0;
    return FDIERROR_NONE;
}

void CabinetSource::computeIdentity(const char* path) {
    uint64_t hash = 0xCBF29CE484222325ull;
    hash = fnv1a(hash, path, std::strlen(path) + 1);
    int32_t size = io_->seek(handle_, 0, kSeekEnd);
    filePosition_ = kUnknownPosition;
    fileSize_ = size;
    hash = fnv1a(hash, &size, sizeof size);
    dir_.identity = fnv1a(hash, dir_.bytes, dir_.end);
}

const uint8_t* CabinetSource::view(uint64_t offset, uint32_t size) {
    if (offset >= bufferOffset_ && offset + size <= bufferOffset_ + bufferFill_)
        return buffer_ + (offset - bufferOffset_);
    if (size > kReadBufferSize || offset + size > uint64_t{INT32_MAX}) return nullptr;
    // A file that has grown since it was opened may hold more than its buffer was made for.
    if (size > bufferSize_ && !reserveBuffer(size)) return nullptr;
    // Blocks are read in order: the block asked for usually begins in what the buffer holds
    // and goes on where the last read ended. Its start moves to the front, the rest follows.
    const uint64_t bufferEnd = bufferOffset_ + bufferFill_;
    uint32_t kept = 0;
    if (offset >= bufferOffset_ && offset < bufferEnd && filePosition_ == bufferEnd) {
        kept = static_cast<uint32_t>(bufferEnd - offset);
        std::memmove(buffer_, buffer_ + (offset - bufferOffset_), kept);
    } else if (offset != filePosition_) {
        filePosition_ = kUnknownPosition;
        if (io_->seek(handle_, static_cast<int32_t>(offset), kSeekSet) !=
            static_cast<int32_t>(offset)) {
            bufferFill_ = 0;
            return nullptr;
        }
    }
    bufferOffset_ = offset;
    bufferFill_ = kept;
    uint32_t got = io_->read(handle_, buffer_ + kept, bufferSize_ - kept);
    if (got == UINT32_MAX || got > bufferSize_ - kept) {
        filePosition_ = kUnknownPosition;
        bufferFill_ = 0;
        return nullptr;
    }
    filePosition_ = offset + kept + got;
    bufferFill_ = kept + got;
    return bufferFill_ >= size ? buffer_ : nullptr;
}

}  // namespace cabinet
