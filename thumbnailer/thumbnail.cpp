#include "thumbnailer/thumbnail.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "archive/cab/ab_cab_archive.h"
#include "archive/cab/ab_output_file.h"
#include "archive/components/theme_file.h"
#include "archive/components/theme_pictures.h"
#include "archive/core/ab_file_system.h"
#include "util/utf16_text.h"

namespace thumbnailer {
namespace {

// The members the thumbnailer can draw.
constexpr char16_t kDrawableMask[] = u"*.jpg;*.jpeg;*.png";

std::string megabytes(int64_t bytes) {
    return std::to_string(bytes >> 20) + " MB";
}

// A member's bytes in memory, room made for its declared size at once; a library that would
// write more is refused.
class MemberBytes : public TStream {
public:
    explicit MemberBytes(int64_t expected) { FBytes.reserve(static_cast<std::size_t>(expected)); }
    int32_t Read(void*, int32_t) override { return -1; }
    int32_t Write(const void* buffer, int32_t count) override {
        if (count < 0 || FBytes.size() + static_cast<std::size_t>(count) > FBytes.capacity())
            return -1;
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        FBytes.insert(FBytes.end(), bytes, bytes + count);
        return count;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return -1; }
    std::vector<uint8_t>& Bytes() { return FBytes; }

private:
    std::vector<uint8_t> FBytes;
};

class PackReading {
public:
    PackReading(const std::u16string& pack, const TThumbnailLimits& limits)
        : FArchive(pack, 0), FLimits(limits) {
        FArchive.Load();
        // A pack cut short (an interrupted download) is damaged even where the picture is whole.
        std::error_code error;
        const auto size = std::filesystem::file_size(toFsPath(pack), error);
        if (!error && size < static_cast<uintmax_t>(FArchive.CabSize()))
            throw EThumbnailError("the pack is cut short: " + std::to_string(size) + " of " +
                                  std::to_string(FArchive.CabSize()) + " bytes");
        std::vector<std::u16string> names;
        for (int32_t i = 0; i < FArchive.Count(); ++i) {
            const TAbCabItem* item = FArchive[i];
            names.push_back(item->FileName());
            // A member that lies partly in another cabinet of a set cannot be read from this
            // file alone.
            if (MatchesAnyMask(item->FileName(), kDrawableMask) &&
                FArchive.DecodedBytesUpTo(i) >= 0) {
                FPictures.push_back(i);
                FPictureNames.push_back(item->FileName());
            }
        }
        if (FPictures.empty()) throw EThumbnailError("the pack has no JPEG or PNG picture");
        FTheme = static_cast<int32_t>(ThemeMemberOf(names));
        // A theme file that is too large, or lies too far in, is not read: the pack's first
        // picture stands in for what it would have named.
        if (FTheme >= 0 && (FArchive[FTheme]->UncompressedSize() > FLimits.LargestThemeFile ||
                            !withinDecoding(FTheme)))
            FTheme = -1;
        if (FTheme < 0) choose(FPictures.front());
    }

    TPackPicture Read() {
        FArchive.ReadMembers(
            [this](int32_t index, TAbCabItem& item, bool&) { return offer(index, item); },
            [this](int32_t index, TAbCabItem&, bool& stop) { stop = read(index); });
        ++FPasses;
        if (FWanted < 0) choose(FPictures.front());  // the theme file could not say
        auto kept = FKept.find(FWanted);
        if (kept == FKept.end()) {
            // Met before the theme file and not kept: a second pass goes to it alone.
            FKept.clear();
            FArchive.ReadMembers(
                [this](int32_t index, TAbCabItem& item, bool&) -> TStream* {
                    return index == FWanted ? &keep(index, item) : nullptr;
                },
                [this](int32_t index, TAbCabItem&, bool& stop) { stop = index == FWanted; });
            ++FPasses;
            kept = FKept.find(FWanted);
            if (kept == FKept.end())
                throw EThumbnailError(utf16ToUtf8(FArchive[FWanted]->FileName()) +
                                      ": the picture was not found in the pack");
        }
        return {FArchive[FWanted]->FileName(), std::move(kept->second->Bytes()), FPasses};
    }

private:
    bool withinDecoding(int32_t index) const {
        const int64_t decoded = FArchive.DecodedBytesUpTo(index);
        return decoded >= 0 && decoded <= FLimits.LargestDecoding;
    }

    // The picture to show, refused at once when it is past a bound.
    void choose(int32_t index) {
        FWanted = index;
        const TAbCabItem* item = FArchive[index];
        const std::string name = utf16ToUtf8(item->FileName());
        if (item->UncompressedSize() > FLimits.LargestPictureMember || item->UncompressedSize() < 0)
            throw EThumbnailError(name + ": the picture is larger than " +
                                  megabytes(FLimits.LargestPictureMember));
        if (!withinDecoding(index))
            throw EThumbnailError(name + ": the picture lies behind more than " +
                                  megabytes(FLimits.LargestDecoding) + " of packed data");
    }

    MemberBytes& keep(int32_t index, const TAbCabItem& item) {
        auto& slot = FKept[index];
        slot = std::make_unique<MemberBytes>(item.UncompressedSize());
        return *slot;
    }

    TStream* offer(int32_t index, const TAbCabItem& item) {
        if (index == FTheme) {
            FThemeBytes = std::make_unique<MemberBytes>(item.UncompressedSize());
            return FThemeBytes.get();
        }
        if (FWanted >= 0) return index == FWanted ? &keep(index, item) : nullptr;
        // Before the theme file any picture may be the one it names: kept while it fits.
        const int64_t size = item.UncompressedSize();
        if (!std::binary_search(FPictures.begin(), FPictures.end(), index) || size < 0 ||
            size > FLimits.LargestPictureMember ||
            FKeptBytes + size > FLimits.LargestKeptBeforeTheme || !withinDecoding(index))
            return nullptr;
        FKeptBytes += size;
        return &keep(index, item);
    }

    // Whether the pass has what it needs.
    bool read(int32_t index) {
        if (index != FTheme) return index == FWanted;
        const std::vector<uint8_t>& bytes = FThemeBytes->Bytes();
        const TThemeFile theme = ReadThemeFile(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        FThemeBytes.reset();
        choose(FPictures[static_cast<std::size_t>(MainPicture(theme, FPictureNames))]);
        std::erase_if(FKept, [this](const auto& kept) { return kept.first != FWanted; });
        // Kept already, or offered before and passed over: either way this pass is done.
        return FKept.contains(FWanted) || FWanted < index;
    }

    TAbCabArchive FArchive;
    TThumbnailLimits FLimits;
    std::vector<int32_t> FPictures;  // item indices of the drawable members, ascending
    std::vector<std::u16string> FPictureNames;
    int32_t FTheme = -1;
    int32_t FWanted = -1;
    std::unique_ptr<MemberBytes> FThemeBytes;
    std::map<int32_t, std::unique_ptr<MemberBytes>> FKept;
    int64_t FKeptBytes = 0;
    int FPasses = 0;
};

}  // namespace

TPackPicture ReadPackPicture(const std::u16string& pack, const TThumbnailLimits& limits) {
    return PackReading(pack, limits).Read();
}

TImage MakeThumbnail(const std::u16string& pack, uint32_t size, const TThumbnailLimits& limits) {
    const TPackPicture picture = ReadPackPicture(pack, limits);
    try {
        return DecodeScaled(picture.Bytes.data(), picture.Bytes.size(), size,
                            limits.LargestPicturePixels);
    } catch (const EPictureError& error) {
        throw EThumbnailError(utf16ToUtf8(picture.StoredName) + ": " + error.what());
    }
}

void WriteThumbnail(const std::u16string& pack, uint32_t size, const std::u16string& output,
                    const TThumbnailLimits& limits) {
    const std::vector<uint8_t> png = EncodePng(MakeThumbnail(pack, size, limits));
    pelmora::PendingOutputFile file(output);
    file.Stream().WriteBuffer(png.data(), static_cast<int32_t>(png.size()));
    // No stamp of its own: the file carries the time it was written.
    file.Commit(0, 0, 0);
}

}  // namespace thumbnailer
