// One cabinet file opened through the caller's callbacks: its directory (header, folders,
// files) read into memory, and a read buffer for its data blocks.
#pragma once

#include <cstdint>

#include "allocator.h"
#include "cab_format.h"
#include "fdi_io.h"

namespace cabinet {

// A cabinet's directory as read and parsed: its leading bytes, the header, folder and file
// records (their names point into the bytes), and the cabinet's fingerprint.
struct CabDirectory {
    uint8_t* bytes = nullptr;
    size_t size = 0;  // bytes read into the block
    size_t end = 0;   // where the directory ends in them
    CabHeader header{};
    CabFolder* folders = nullptr;
    CabFile* files = nullptr;
    uint64_t identity = 0;
    bool continuesFromPrev = false;
    bool continuesToNext = false;

    void release(const Allocator& alloc);
};

// The directory of the cabinet a context closed last, with the name and size it was opened
// by: the passes over one cabinet (a listing, then an extraction) open it again by the same
// name, and when its leading bytes and size are those kept, nothing is parsed or fingerprinted
// again.
struct KeptDirectory {
    char path[2 * kCabMaxName] = {};
    int32_t fileSize = -1;
    CabDirectory directory;
};

// Data blocks are read in pieces of up to this many bytes: room for a block with its header
// and reserve, and then some, so that the caller's read callback is called about once for
// every other block. Small enough to stay in the processor's cache and to be reused: each
// page of a fresh buffer costs the system a fault, as much as a small pack's whole read.
constexpr uint32_t kReadBufferSize = 65536;

class CabinetSource {
public:
    CabinetSource() = default;
    CabinetSource(const CabinetSource&) = delete;
    CabinetSource& operator=(const CabinetSource&) = delete;
    ~CabinetSource() { close(); }

    // The source reads through `io` and takes memory from `alloc`. A directory it closes goes
    // to `kept` (shared by the sources of a context), and one kept is taken back from it.
    void attach(const Allocator* alloc, const FdiIo* io, KeptDirectory* kept);

    // Opens the file and reads its directory. Answers an FDIERROR value (FDIERROR_NONE on
    // success); on failure nothing stays open.
    int open(const char* path);
    void close();
    // Closes the file and lets go of the read buffer.
    void release();
    bool isOpen() const { return handle_ != kNoHandle; }

    const CabHeader& header() const { return dir_.header; }
    const CabFolder& folder(unsigned index) const { return dir_.folders[index]; }
    const CabFile& file(unsigned index) const { return dir_.files[index]; }

    // A fingerprint of the file's name, size and directory: equal fingerprints on two openings
    // mean the same cabinet, unchanged as far as its directory shows.
    uint64_t identity() const { return dir_.identity; }

    // Whether the first folder carries on a folder of the previous cabinet, and whether the last
    // folder goes on in the next one.
    bool continuesFromPrev() const { return dir_.continuesFromPrev; }
    bool continuesToNext() const { return dir_.continuesToNext; }

    // `size` bytes at `offset` of the file, valid until the next view(); null when the file
    // ends before them or the read fails. `size` may not exceed kReadBufferSize.
    const uint8_t* view(uint64_t offset, uint32_t size);

private:
    int readDirectory();
    int parseDirectory();
    void computeIdentity(const char* path);
    // Takes the kept directory when the file open now is that cabinet, unchanged.
    bool takeKeptDirectory(const char* path);
    void keepDirectory();
    bool reserveBuffer(uint32_t size);

    const Allocator* alloc_ = nullptr;
    const FdiIo* io_ = nullptr;
    KeptDirectory* kept_ = nullptr;
    char path_[2 * kCabMaxName] = {};  // the name the open cabinet was opened by
    int32_t fileSize_ = -1;
    uint8_t* buffer_ = nullptr;
    uint32_t bufferSize_ = 0;
    uint64_t bufferOffset_ = 0;
    uint32_t bufferFill_ = 0;
    uint64_t bufferIdentity_ = 0;  // the cabinet whose bytes the buffer holds
    static constexpr uint64_t kUnknownPosition = ~uint64_t{0};
    uint64_t filePosition_ = kUnknownPosition;  // where the handle stands, when known

    CabHandle handle_ = kNoHandle;
    CabDirectory dir_;
};

}  // namespace cabinet
