#include "thumbnailer/box_scaler.h"

#include <algorithm>

namespace thumbnailer {

TBoxScaler::TBoxScaler(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t targetWidth,
                       uint32_t targetHeight, uint32_t channels)
    : FSourceWidth(sourceWidth),
      FSourceHeight(sourceHeight),
      FTargetWidth(targetWidth),
      FTargetHeight(targetHeight),
      FChannels(channels),
      FColumn(sourceWidth),
      FShare(sourceWidth),
      FRowSums(std::size_t{targetWidth} * channels),
      FCurrent(FRowSums.size()),
      FNext(FRowSums.size()) {
    for (uint32_t i = 0; i < sourceWidth; ++i) {
        const uint64_t start = uint64_t{i} * targetWidth;
        const uint64_t column = start / sourceWidth;
        const uint64_t columnEnd = (column + 1) * sourceWidth;
        FColumn[i] = static_cast<uint32_t>(column);
        FShare[i] = static_cast<uint32_t>(std::min(start + targetWidth, columnEnd) - start);
    }
    FImage.Width = targetWidth;
    FImage.Height = targetHeight;
    FImage.HasAlpha = channels == 4;
    FImage.Pixels.reserve(std::size_t{targetWidth} * targetHeight * channels);
}

void TBoxScaler::AddRow(const uint8_t* row) {
    if (FSourceRow >= FSourceHeight) return;
    std::fill(FRowSums.begin(), FRowSums.end(), 0);
    const uint32_t c = FChannels;
    for (uint32_t i = 0; i < FSourceWidth; ++i, row += c) {
        uint64_t* first = &FRowSums[std::size_t{FColumn[i]} * c];
        const uint64_t share = FShare[i];
        const uint64_t rest = FTargetWidth - share;
        if (c == 4) {
            const uint64_t alpha = row[3];
            for (uint32_t k = 0; k < 3; ++k) {
                first[k] += row[k] * alpha * share;
                if (rest) first[c + k] += row[k] * alpha * rest;
            }
            first[3] += alpha * share;
            if (rest) first[c + 3] += alpha * rest;
        } else {
            for (uint32_t k = 0; k < 3; ++k) {
                first[k] += row[k] * share;
                if (rest) first[c + k] += row[k] * rest;
            }
        }
    }
    // The rows of the target that this source row covers, and how much of each.
    const uint64_t start = uint64_t{FSourceRow} * FTargetHeight;
    const uint64_t target = start / FSourceHeight;
    const uint64_t share = std::min(start + FTargetHeight, (target + 1) * FSourceHeight) - start;
    const uint64_t rest = FTargetHeight - share;
    if (target > FTargetRow) {
        emitRow(FCurrent);
        std::swap(FCurrent, FNext);
        std::fill(FNext.begin(), FNext.end(), 0);
        ++FTargetRow;
    }
    for (std::size_t k = 0; k < FRowSums.size(); ++k) {
        FCurrent[k] += FRowSums[k] * share;
        if (rest) FNext[k] += FRowSums[k] * rest;
    }
    ++FSourceRow;
}

void TBoxScaler::emitRow(std::vector<uint64_t>& sums) {
    const uint64_t area = uint64_t{FSourceWidth} * FSourceHeight;
    for (uint32_t x = 0; x < FTargetWidth; ++x) {
        const uint64_t* pixel = &sums[std::size_t{x} * FChannels];
        if (FChannels == 4) {
            const uint64_t alpha = pixel[3];
            for (uint32_t k = 0; k < 3; ++k)
                FImage.Pixels.push_back(alpha ? static_cast<uint8_t>((pixel[k] + alpha / 2) / alpha)
                                              : 0);
            FImage.Pixels.push_back(static_cast<uint8_t>((alpha + area / 2) / area));
        } else {
            for (uint32_t k = 0; k < 3; ++k)
                FImage.Pixels.push_back(static_cast<uint8_t>((pixel[k] + area / 2) / area));
        }
    }
}

TImage TBoxScaler::Finish() {
    // Rows the picture did not deliver (it ended early) are left black rather than missing.
    if (FSourceRow < FSourceHeight) {
        const std::vector<uint8_t> blank(std::size_t{FSourceWidth} * FChannels, 0);
        while (FSourceRow < FSourceHeight) AddRow(blank.data());
    }
    while (FTargetRow < FTargetHeight) {
        emitRow(FCurrent);
        std::swap(FCurrent, FNext);
        std::fill(FNext.begin(), FNext.end(), 0);
        ++FTargetRow;
    }
    return std::move(FImage);
}

}  // namespace thumbnailer
