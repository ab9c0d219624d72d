#include "support/cab_reader.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/files.h"

namespace cabtest {

ParsedCabinet parseCabinetFile(const std::string& path) {
    using cabinet::ParseStatus;
    ParsedCabinet cab;
    cab.bytes = testsupport::readBytes(path);
    const uint8_t* data = cab.bytes.data();
    size_t size = cab.bytes.size();
    if (cabinet::parseCabHeader(data, size, cab.header) != ParseStatus::ok)
        throw std::runtime_error("bad cabinet header in " + path);
    for (unsigned i = 0; i < cab.header.folderCount; ++i) {
        cabinet::CabFolder folder;
        if (cabinet::parseCabFolder(data, size, cab.header, i, folder) != ParseStatus::ok)
            throw std::runtime_error("bad folder record in " + path);
        cab.folders.push_back(folder);
    }
    size_t offset = cab.header.filesStart();
    for (unsigned i = 0; i < cab.header.fileCount; ++i) {
        cabinet::CabFile file;
        if (cabinet::parseCabFile(data, size, offset, file, offset) != ParseStatus::ok)
            throw std::runtime_error("bad file record in " + path);
        cab.files.push_back(file);
    }
    return cab;
}

std::vector<FolderBlock> readFolderBlocks(const std::string& path, unsigned folderIndex) {
    ParsedCabinet cab = parseCabinetFile(path);
    if (folderIndex >= cab.folders.size()) throw std::runtime_error("no such folder in " + path);
    const cabinet::CabFolder& folder = cab.folders[folderIndex];
    std::vector<FolderBlock> blocks;
    size_t offset = folder.dataOffset;
    size_t headerSize = cab.header.dataHeaderSize();
    for (unsigned i = 0; i < folder.blockCount; ++i) {
        if (offset + headerSize > cab.bytes.size())
            throw std::runtime_error("data block header past the end of " + path);
        cabinet::CabDataHeader h = cabinet::parseCabDataHeader(cab.bytes.data() + offset);
        offset += headerSize;
        if (offset + h.compressedSize > cab.bytes.size())
            throw std::runtime_error("data block past the end of " + path);
        FolderBlock block;
        block.data.assign(cab.bytes.begin() + offset,
                          cab.bytes.begin() + offset + h.compressedSize);
        block.uncompressedSize = h.uncompressedSize;
        block.checksum = h.checksum;
        blocks.push_back(std::move(block));
        offset += h.compressedSize;
    }
    return blocks;
}

uint16_t folderCompression(const std::string& path, unsigned folderIndex) {
    ParsedCabinet cab = parseCabinetFile(path);
    if (folderIndex >= cab.folders.size()) throw std::runtime_error("no such folder in " + path);
    return cab.folders[folderIndex].compression;
}

std::string corpusPath(const std::string& relative) {
    return std::string(PELMORA_CORPUS_DIR) + "/" + relative;
}

}  // namespace cabtest
