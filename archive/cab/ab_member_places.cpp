#include "archive/cab/ab_member_places.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace pelmora {
namespace {

uint16_t little16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t little32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The header fields used here: "MSCF", then the file table's offset at 16 and the number of
// members at 28.
constexpr int32_t kHeaderSize = 36;
constexpr std::size_t kFileEntrySize = 16;  // size, offset, folder, date, time, attributes
constexpr std::size_t kLongestName = 256;

bool readAt(TStream& stream, int64_t position, std::vector<uint8_t>& bytes) {
    if (stream.Seek(position, TSeekOrigin::soBeginning) != position) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        int32_t n = stream.Read(bytes.data() + done, static_cast<int32_t>(bytes.size() - done));
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return true;
}

// The file table read in pieces, as far as it is parsed: room for the longest names of every
// member at once would be megabytes for a table of short ones. The room is not cleared first:
// a small table touches no more memory than it takes.
class TableReader {
public:
    explicit TableReader(TStream& stream) : FStream(stream) {}

    // The next `count` bytes are in view (fewer at the end of the file).
    const uint8_t* Ensure(std::size_t count, std::size_t& available) {
        if (FEnd - FAt < count && !FEnded) {
            if (FCapacity < count) grow(std::max(count, kPiece));
            std::memmove(FBytes.get(), FBytes.get() + FAt, FEnd - FAt);
            FEnd -= FAt;
            FAt = 0;
            while (FEnd < FCapacity) {
                int32_t n =
                    FStream.Read(FBytes.get() + FEnd, static_cast<int32_t>(FCapacity - FEnd));
                if (n <= 0) {
                    FEnded = true;
                    break;
                }
                FEnd += static_cast<std::size_t>(n);
            }
        }
        available = FEnd - FAt;
        return FBytes.get() + FAt;
    }
    void Skip(std::size_t count) { FAt += count; }

private:
    void grow(std::size_t capacity) {
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[capacity]);
        if (FEnd > FAt) std::memcpy(bytes.get(), FBytes.get() + FAt, FEnd - FAt);
        FEnd -= FAt;
        FAt = 0;
        FBytes = std::move(bytes);
        FCapacity = capacity;
    }

    static constexpr std::size_t kPiece = 65536;
    TStream& FStream;
    std::unique_ptr<uint8_t[]> FBytes;
    std::size_t FCapacity = 0;
    std::size_t FAt = 0;
    std::size_t FEnd = 0;
    bool FEnded = false;
};

}  // namespace

std::vector<TMemberPlace> readMemberPlaces(TStream& stream) {
    std::vector<uint8_t> header(kHeaderSize);
    if (!readAt(stream, 0, header) || header.size() < kHeaderSize) return {};
    if (!std::equal(header.begin(), header.begin() + 4, "MSCF")) return {};
    uint32_t tableOffset = little32(&header[16]);
    uint16_t count = little16(&header[28]);
    if (stream.Seek(tableOffset, TSeekOrigin::soBeginning) != tableOffset) return {};
    TableReader table(stream);

    std::vector<TMemberPlace> places;
    places.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        std::size_t available = 0;
        const uint8_t* entry = table.Ensure(kFileEntrySize + kLongestName + 1, available);
        if (available < kFileEntrySize + 1) return {};
        TMemberPlace place;
        place.Size = little32(entry);
        place.Offset = little32(entry + 4);
        place.Folder = little16(entry + 8);
        const uint8_t* name = entry + kFileEntrySize;
        const uint8_t* end = std::find(name, entry + available, 0);
        if (end == entry + available) return {};
        place.RawName.assign(name, end);
        table.Skip(static_cast<std::size_t>(end - entry) + 1);
        places.push_back(std::move(place));
    }
    return places;
}

}  // namespace pelmora
