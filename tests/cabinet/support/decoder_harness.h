// Block decoders made on the plain heap and fed whole folders, for the decoder tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "block_decoder.h"
#include "cab_format.h"
#include "cabinet.h"
#include "folder_decoder.h"
#include "support/folder_blocks.h"
#include "support/test_allocator.h"

namespace cabinet::testing {

struct DecoderDeleter {
    void operator()(BlockDecoder* decoder) const { destroyDecoder(kHeap, decoder); }
};
using DecoderPtr = std::unique_ptr<BlockDecoder, DecoderDeleter>;

inline DecoderPtr makeLzxDecoder(unsigned windowBits) {
    return DecoderPtr(createLzxDecoder(kHeap, windowBits));
}

inline DecoderPtr makeQuantumDecoder(unsigned windowBits) {
    return DecoderPtr(createQuantumDecoder(kHeap, windowBits));
}

// Decodes a whole folder; false at the first block the decoder rejects.
inline bool decodeFolder(BlockDecoder& decoder, const FolderBlocks& folder,
                         std::vector<uint8_t>& out) {
    for (const auto& block : folder.blocks) {
        size_t at = out.size();
        out.resize(at + block.uncompressedSize);
        if (decoder.decode(block.data.data(), static_cast<uint32_t>(block.data.size()),
                           out.data() + at, block.uncompressedSize) != DecodeStatus::ok)
            return false;
    }
    return true;
}

// The first folder compressed with the type (tcompTYPE_LZX...), or none.
inline const FolderBlocks* folderOfType(const std::vector<FolderBlocks>& folders, unsigned type) {
    for (const auto& folder : folders)
        if ((folder.compression & tcompMASK_TYPE) == type) return &folder;
    return nullptr;
}

// The first folder of a cabinet compressed with the type (tcompTYPE_LZX...) and the decoder the
// library picks for it. The decoder is there only with a folder the library can read:
// checking it checks both.
struct TypedFolder {
    std::vector<FolderBlocks> folders;
    const FolderBlocks* folder = nullptr;  // points into folders
    DecoderPtr decoder;
};

inline TypedFolder readTypedFolder(const std::string& cabinet, unsigned type) {
    TypedFolder typed;
    typed.folders = readFolderBlocks(cabinet);
    typed.folder = folderOfType(typed.folders, type);
    if (typed.folder && isKnownCompression(typed.folder->compression))
        typed.decoder.reset(createFolderDecoder(kHeap, typed.folder->compression));
    return typed;
}

}  // namespace cabinet::testing
