// Scales an image down by area averaging as its rows arrive: every target pixel is the mean of
// the source area it covers, fractions of edge pixels included, so that no source pixel is
// skipped. Holds two rows of sums, not the image. With transparency the colours are weighted by
// their alpha, so that invisible pixels lend no colour to the edge of what is visible.
#pragma once

#include <cstdint>
#include <vector>

#include "thumbnailer/picture.h"

namespace thumbnailer {

class TBoxScaler {
public:
    // Target sides at most the source's; channels 3 (RGB) or 4 (RGBA).
    TBoxScaler(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t targetWidth,
               uint32_t targetHeight, uint32_t channels);

    // The next source row: sourceWidth pixels of `channels` bytes.
    void AddRow(const uint8_t* row);
    // The image, once every source row was added.
    TImage Finish();

private:
    void emitRow(std::vector<uint64_t>& sums);

    uint32_t FSourceWidth, FSourceHeight, FTargetWidth, FTargetHeight, FChannels;
    // Per source column: its first target column and the share of it that goes there, in
    // units of which a source pixel has FTargetWidth and a target pixel FSourceWidth.
    std::vector<uint32_t> FColumn;
    std::vector<uint32_t> FShare;
    std::vector<uint64_t> FRowSums;  // the source row scaled across
    std::vector<uint64_t> FCurrent;  // sums of the target row being filled
    std::vector<uint64_t> FNext;     // and of the one after it
    uint32_t FSourceRow = 0;
    uint32_t FTargetRow = 0;
    TImage FImage;
};

}  // namespace thumbnailer
