// pelmora-thumbnailer -s SIZE INPUT OUTPUT: the picture of a theme pack as a PNG thumbnail, run
// by file managers through share/thumbnailers/pelmora.thumbnailer.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "thumbnailer/thumbnail.h"
#include "util/errors.h"
#include "util/utf16_text.h"

namespace {

constexpr char kUsage[] =
    "usage: pelmora-thumbnailer [-s SIZE] INPUT OUTPUT\n"
    "Writes the picture of the Windows theme pack INPUT as a PNG thumbnail into OUTPUT,\n"
    "at most SIZE pixels (1 to 2048, default 256) on its longer side.\n";
constexpr uint32_t kLargestSize = 2048;

int usage(const char* problem) {
    std::fprintf(stderr, "pelmora-thumbnailer: %s\n%s", problem, kUsage);
    return 2;
}

bool parseSize(const char* text, uint32_t& size) {
    if (!*text || std::strlen(text) > 4) return false;
    uint32_t value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        value = value * 10 + static_cast<uint32_t>(*c - '0');
    }
    if (value == 0 || value > kLargestSize) return false;
    size = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t size = 256;
    const char* files[2] = {nullptr, nullptr};
    int fileCount = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("pelmora-thumbnailer %s\n", PELMORA_VERSION);
            return 0;
        }
        if (arg == "-s" || arg == "--size") {
            if (++i == argc || !parseSize(argv[i], size))
                return usage("-s needs a size of 1 to 2048");
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-') return usage(("unknown option " + arg).c_str());
        if (fileCount == 2) return usage("too many files");
        files[fileCount++] = argv[i];
    }
    if (fileCount != 2) return usage("needs an input and an output file");
    try {
        thumbnailer::WriteThumbnail(utf8ToUtf16(files[0]), size, utf8ToUtf16(files[1]));
        return 0;
    } catch (...) {
        std::fprintf(stderr, "pelmora-thumbnailer: %s: %s\n", files[0],
                     utf16ToUtf8(exceptionMessage(std::current_exception())).c_str());
        return 1;
    }
}
