#include "cli/spotlight_command.h"

#include <filesystem>

#include "spotlight/spotlight_harvest.h"
#include "util/printable_text.h"
#include "util/utf16_text.h"

namespace {

bool isFolder(const std::u16string& path) {
    std::error_code ignored;
    return std::filesystem::is_directory(std::filesystem::path(path), ignored);
}

// Paths come from disks that others may have written (a user folder of a Windows partition):
// printed with their control characters escaped, as member names are.
std::string printable(const std::u16string& text) {
    return printableText(utf16ToUtf8(text));
}

std::string counted(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

int RunSpotlightHarvest(bool quiet, TTextOut& out, TTextOut& err,
                        const std::vector<TMount>& mounts) {
    TSpotlightFolders folders{{}, SpotlightResultFolder()};
    for (const std::u16string& cache : FindSpotlightCaches(mounts)) {
        if (isFolder(cache)) folders.Sources.push_back(cache);
    }
    if (folders.Sources.empty()) {
        err << "pelmora-extract: no Windows Spotlight cache found (looked below LOCALAPPDATA "
               "where it is set, otherwise on every mounted NTFS, FAT, exFAT or WSL file system "
               "under Users/*/AppData/Local/Packages/"
               "Microsoft.Windows.ContentDeliveryManager_cw5n1h2txyewy/LocalState/Assets)\n";
        err.Flush();
        return 1;
    }
    size_t landscape = 0;
    size_t portrait = 0;
    bool failed = false;
    for (const TSpotlightCacheCount& count : DoSpotlight(folders, nullptr)) {
        landscape += count.Landscape;
        portrait += count.Portrait;
        for (const TSpotlightFailure& failure : count.Failures) {
            err << "pelmora-extract: " << printable(failure.Path) << ": "
                << printable(failure.Reason) << '\n';
            failed = true;
        }
        if (quiet) continue;
        out << printable(count.Source) << ": " << counted(count.Large, "large file", "large files")
            << ", " << count.Landscape << " landscape, " << count.Portrait << " portrait";
        if (count.Oversized > 0) {
            out << ", " << counted(count.Oversized, "file", "files") << " over "
                << kSpotlightSizeBound / (1024 * 1024) << " MB left alone";
        }
        out << '\n';
    }
    if (!quiet) {
        out << printable(folders.Landscape()) << ": " << counted(landscape, "picture", "pictures")
            << " harvested\n"
            << printable(folders.Portrait()) << ": " << counted(portrait, "picture", "pictures")
            << " harvested\n";
    }
    out.Flush();
    err.Flush();
    return failed ? 1 : 0;
}
