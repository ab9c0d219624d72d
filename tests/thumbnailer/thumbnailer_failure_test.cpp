// Packs pelmora-thumbnailer refuses: each exits with status 1 and one line saying why, and the
// output file is left exactly as it was (the file manager then remembers the failure).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/cabinet_maker.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/process.h"
#include "support/sample_bytes.h"
#include "support/scratch_folder.h"
#include "thumbnailer/thumbnail.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

std::string smallJpeg() {
    const auto bytes = encodeJpeg(drawLandscape(64, 48, {200, 100, 50}, 9), 64, 48, 80);
    return {bytes.begin(), bytes.end()};
}

void setLittle32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(value >> (8 * k));
}

struct RefusalCase {
    const char* label;
    std::function<void(const fs::path& pack)> make;
    const char* reason;  // a part of the message; empty: any
};

const RefusalCase kRefusals[] = {
    {"NotACabinet", [](const fs::path& pack) { writeFile(pack, std::string(4000, 'x')); },
     "not a cabinet file"},
    {"NoPicture",
     [](const fs::path& pack) {
         makeCabinet(pack,
                     {{"Test.theme", "[Theme]\r\nDisplayName=Test\r\n"}, {"readme.txt", "words"}});
     },
     "the pack has no JPEG or PNG picture"},
    {"MemberAboveTheBound",
     [](const fs::path& pack) {
         makeCabinet(pack, {{"big.jpg", smallJpeg()}}, CabMaker::GcabStored);
         std::vector<uint8_t> bytes = readBytes(pack);
         // The file table's entry: size, offset, folder, date, time, attributes, name.
         setLittle32(bytes, attributeOffset(bytes, "big.jpg") - 14, 100u << 20);
         writeFile(pack, bytes);
     },
     "big.jpg: the picture is larger than 64 MB"},
    {"TruncatedPack",
     [](const fs::path& pack) {
         // Cut after the picture's data: what the thumbnail needs is there, but the pack is
         // damaged all the same.
         makeCabinet(pack, {{"Test.theme", "[Theme]\r\n"},
                            {"a.jpg", smallJpeg()},
                            {"b.bin", sampleText(300000, 4)}});
         std::vector<uint8_t> bytes = readBytes(pack);
         bytes.resize(bytes.size() * 3 / 4);
         writeFile(pack, bytes);
     },
     "the pack is cut short"},
    {"PicturePixelsAboveTheBound",
     [](const fs::path& pack) {
         std::string jpeg = smallJpeg();
         // The frame header (SOF0): marker, length, precision, then height and width.
         const std::size_t frame = jpeg.find("\xFF\xC0");
         jpeg[frame + 5] = '\x75', jpeg[frame + 6] = '\x30';  // 30000
         jpeg[frame + 7] = '\x75', jpeg[frame + 8] = '\x30';
         makeCabinet(pack, {{"huge.jpg", jpeg}});
     },
     "huge.jpg: the JPEG picture is larger than 50000000 pixels"},
    {"NotAPicture",
     [](const fs::path& pack) {
         makeCabinet(pack, {{"fake.jpg", "words, words"}});
     },
     "fake.jpg: the picture is neither a JPEG nor a PNG file"},
    {"DamagedPicture",
     [](const fs::path& pack) {
         makeCabinet(pack, {{"cut.png", std::string("\x89PNG\r\n\x1A\n\0\0", 10)}});
     },
     "cut.png: the PNG picture cannot be read"},
};

class ThumbnailRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ThumbnailRefusalTest, ExitsWithTheReasonAndWritesNothing) {
    ScratchFolder folder;
    const fs::path pack = folder / "Test.themepack";
    GetParam().make(pack);
    const fs::path out = folder / "out.png";
    writeFile(out, std::string("the thumbnail of before"));
    const ProcessRun run =
        runCaptured(shellQuote(builtProgram("pelmora-thumbnailer")) + " -s 256 " +
                    shellQuote(pack.string()) + " " + shellQuote(out.string()));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with("pelmora-thumbnailer: " + pack.string() + ": ")) << run.err;
    EXPECT_NE(run.err.find(GetParam().reason), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(readFile(out), "the thumbnail of before");
    EXPECT_EQ(filesUnder(folder.path()), (std::vector<std::string>{"Test.themepack", "out.png"}));
}

INSTANTIATE_TEST_SUITE_P(Packs, ThumbnailRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ThumbnailBoundsTest, APictureBehindTooMuchDataIsNotDecoded) {
    ScratchFolder folder;
    const fs::path pack =
        makeCabinet(folder / "Test.themepack",
                    {{"first.bin", sampleText(1500000, 1)}, {"late.jpg", smallJpeg()}});
    thumbnailer::TThumbnailLimits limits;
    limits.LargestDecoding = 1 << 20;
    try {
        thumbnailer::ReadPackPicture(u16(pack), limits);
        ADD_FAILURE() << "a picture behind too much data was read";
    } catch (const thumbnailer::EThumbnailError& error) {
        EXPECT_STREQ(error.what(),
                     "late.jpg: the picture lies behind more than 1 MB of packed data");
    }
}

struct UsageCase {
    const char* label;
    const char* arguments;
};

class ThumbnailUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(ThumbnailUsageTest, WrongUsageExitsWithTwo) {
    ScratchFolder folder;
    const ProcessRun run =
        runCaptured("cd " + shellQuote(folder.path().string()) + " && " +
                    shellQuote(builtProgram("pelmora-thumbnailer")) + " " + GetParam().arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("usage: pelmora-thumbnailer"), std::string::npos) << run.err;
    EXPECT_TRUE(filesUnder(folder.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ThumbnailUsageTest,
    ::testing::Values(UsageCase{"NoFiles", "-s 256"}, UsageCase{"OneFile", "-s 256 in.themepack"},
                      UsageCase{"SizeZero", "-s 0 in.themepack out.png"},
                      UsageCase{"SizeTooLarge", "-s 4096 in.themepack out.png"},
                      UsageCase{"SizeNotANumber", "-s big in.themepack out.png"},
                      UsageCase{"SizeMissing", "in.themepack out.png -s"},
                      UsageCase{"ThreeFiles", "a b c"},
                      UsageCase{"UnknownOption", "-x in.themepack out.png"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
