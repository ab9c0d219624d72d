// Theme packs for the window's tests, written by our cabtool into a test's scratch folder, and
// packs damaged on purpose so that some of their members fail while the others come out.
// No test framework inside: the core's GoogleTest programs and the Qt view's tests share it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/cabinet_maker.h"

namespace packmaker {

struct Member {
    std::string storedName;  // "/" between folders; stored with "\"
    std::string content;
};

// Packs the members with the maker (cabtool's LZX unless told) into pack; throws, saying why,
// when it cannot.
void makePack(const std::filesystem::path& pack, const std::vector<Member>& members,
              testsupport::CabMaker maker = testsupport::CabMaker::CabtoolLzx);

// Bytes that do not compress, the same for the same seed.
std::string noise(size_t size, uint32_t seed);
// Text that compresses well, so that a compressed data block starts with the codec's own
// structure rather than with stored bytes.
std::string prose(int lines, int seed);

enum class Checksum { LeftToFail, Recomputed };

// Flips one bit of byte `at` of the data of block `block` of the pack's first folder. With
// Recomputed the block's checksum is made to match the damaged bytes, so that only the codec
// can notice. For packs of one cabinet without reserved areas, as cabtool writes them; throws
// for any other.
void damageDataBlock(const std::filesystem::path& pack, int block, int at, Checksum checksum);

// Ways in which some members of a pack fail while the others come out.
enum class MemberFault {
    DamagedData,            // a flipped bit, the checksum left to notice it
    DamagedCodecStructure,  // a flipped bit in the codec's own structure, checksum recomputed
    FolderInTheWay,         // a folder stands where a member's file must go
};

struct MemberFaultCase {
    const char* label;
    MemberFault fault;
};
// Every fault, for tests that take each one.
inline constexpr MemberFaultCase kMemberFaults[] = {
    {"DamagedData", MemberFault::DamagedData},
    {"DamagedCodecStructureChecksumMatching", MemberFault::DamagedCodecStructure},
    {"AFolderWhereAMemberGoes", MemberFault::FolderInTheWay},
};

// The members of a pack made to fail in part (img0.jpg to img2.jpg), and which must fail.
struct FailingPack {
    std::vector<Member> members;
    std::vector<std::string> failing;  // the members that cannot come out, in pack order
};

// Writes the pack and prepares its fault; the pack's target folder is `target`. Answers which
// members must fail; throws when the pack cannot be made.
FailingPack makeFailingPack(const std::filesystem::path& pack, const std::filesystem::path& target,
                            MemberFault fault);

}  // namespace packmaker
