#include "pack_maker.h"

#include <stdexcept>
#include <string_view>

#include "checksum.h"
#include "support/files.h"

namespace packmaker {

namespace {

uint16_t read16(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes.at(at)) |
                                 static_cast<uint8_t>(bytes.at(at + 1)) << 8);
}

uint32_t read32(const std::string& bytes, size_t at) {
    return read16(bytes, at) | static_cast<uint32_t>(read16(bytes, at + 2)) << 16;
}

void write32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<char>(value >> (8 * i));
}

}  // namespace

void makePack(const std::filesystem::path& pack, const std::vector<Member>& members,
              testsupport::CabMaker maker) {
    std::vector<testsupport::CabMember> cabMembers;
    for (const Member& member : members) cabMembers.emplace_back(member.storedName, member.content);
    testsupport::makeCabinet(pack, cabMembers, maker);
}

std::string noise(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 24);
    }
    return bytes;
}

std::string prose(int lines, int seed) {
    std::string text;
    for (int line = 0; line < lines; ++line) {
        text += "line " + std::to_string(line) + " of picture " + std::to_string(seed) + "\n";
    }
    return text;
}

void damageDataBlock(const std::filesystem::path& pack, int block, int at, Checksum checksum) {
    std::string bytes = testsupport::readFile(pack);
    constexpr size_t kHeader = 36, kFlags = 30, kFolderBlocks = kHeader + 4;
    constexpr size_t kBlockHeader = 8;
    if (bytes.size() < kHeader + 8 || read16(bytes, kFlags) != 0) {
        throw std::runtime_error("not a single cabinet without reserved areas");
    }
    size_t offset = read32(bytes, kHeader);
    if (block >= read16(bytes, kFolderBlocks)) throw std::runtime_error("no such data block");
    for (int k = 0; k < block; ++k) offset += kBlockHeader + read16(bytes, offset + 4);
    const uint16_t size = read16(bytes, offset + 4);
    if (at < 0 || static_cast<size_t>(at) >= size || offset + kBlockHeader + size > bytes.size()) {
        throw std::runtime_error("the byte to damage lies outside the block");
    }
    auto* data = reinterpret_cast<uint8_t*>(bytes.data());
    data[offset + kBlockHeader + at] ^= 0x20;
    if (checksum == Checksum::Recomputed) {
        write32(bytes, offset,
                cabinet::dataBlockChecksum(data + offset + kBlockHeader, size, data + offset + 4));
    }
    testsupport::writeFile(pack, std::string_view(bytes));
}

FailingPack makeFailingPack(const std::filesystem::path& pack, const std::filesystem::path& target,
                            MemberFault fault) {
    FailingPack made;
    const bool compressible = fault == MemberFault::DamagedCodecStructure;
    for (int i = 0; i < 3; ++i) {
        // 40,000 or 56,390 bytes each: data block 2 (from byte 65,536 on) lies inside img1.
        made.members.push_back({"img" + std::to_string(i) + ".jpg",
                                compressible ? prose(2500, i) : noise(40000, 7 + i)});
    }
    makePack(
        pack, made.members,
        compressible ? testsupport::CabMaker::CabtoolMszip : testsupport::CabMaker::CabtoolLzx);
    switch (fault) {
        case MemberFault::DamagedData:
            // Every later member is decoded through the damaged block.
            damageDataBlock(pack, 2, 1000, Checksum::LeftToFail);
            made.failing = {"img1.jpg", "img2.jpg"};
            break;
        case MemberFault::DamagedCodecStructure:
            // The first byte of an MSZIP block is its signature.
            damageDataBlock(pack, 2, 0, Checksum::Recomputed);
            made.failing = {"img1.jpg", "img2.jpg"};
            break;
        case MemberFault::FolderInTheWay:
            std::filesystem::create_directories(target / "img1.jpg");
            made.failing = {"img1.jpg"};
            break;
    }
    return made;
}

}  // namespace packmaker
