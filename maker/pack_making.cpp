#include "maker/pack_making.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>

#include "archive/cab/ab_cab_archive.h"
#include "archive/core/ab_exceptions.h"
#include "archive/core/ab_file_system.h"
#include "archive/core/ab_stream.h"
#include "archive/core/ab_text.h"
#include "util/common_func.h"
#include "util/printable_text.h"
#include "util/random_seed.h"
#include "util/stop_request.h"
#include "util/utf16_text.h"

namespace fs = std::filesystem;

namespace {

constexpr char kProgram[] = "pelmora-pack: ";
constexpr char16_t kDefaultExtension[] = u".deskthemepack";

// The cabinet library takes a member's stored name in a field of 255 bytes.
constexpr size_t kLongestCabinetField = 255;

std::string utf8(const std::u16string& text) {
    return utf16ToUtf8(text);
}

bool endsWithAscii(std::u16string_view text, std::u16string_view end) {
    return text.size() >= end.size() && sameTextAscii(text.substr(text.size() - end.size()), end);
}

// "39.3 MB" in MB of 1,048,576 bytes, or "41 KB" below one.
std::string megabytes(int64_t bytes) {
    char text[32];
    if (bytes < 1048576) {
        std::snprintf(text, sizeof text, "%lld KB", static_cast<long long>((bytes + 1023) / 1024));
    } else {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1048576.0);
    }
    return text;
}

// What auto means for these pictures.
TPackCompression chosenCompression(TPackCompression asked,
                                   const std::vector<TPackPicture>& pictures) {
    if (asked != TPackCompression::pcAuto) return asked;
    const bool anyBmp = std::any_of(pictures.begin(), pictures.end(), [](const TPackPicture& p) {
        return p.Format == TPictureType::ptBmp;
    });
    return anyBmp ? TPackCompression::pcLzx : TPackCompression::pcStored;
}

const char* compressionName(TPackCompression compression) {
    switch (compression) {
        case TPackCompression::pcStored:
            return "stored";
        case TPackCompression::pcMszip:
            return "MSZIP";
        case TPackCompression::pcLzx:
        default:
            return "LZX:21";
    }
}

// A source's own name: a folder's name (the current folder's for "."), a file's without its
// extension.
std::u16string sourceName(const std::u16string& source) {
    std::error_code error;
    fs::path path = fs::absolute(toFsPath(source), error).lexically_normal();
    if (!path.has_filename()) path = path.parent_path();
    const std::u16string name = fromFsPath(path.filename());
    if (fs::is_directory(path, error)) return name;
    return ExtractBaseName(name);
}

// The theme file, written where the cabinet library can read it by name, removed again when
// the pack is made or given up.
class ScratchThemeFile {
public:
    explicit ScratchThemeFile(const std::string& bytes) {
        std::error_code error;
        const fs::path folder = fs::temp_directory_path(error);
        std::mt19937_64 random(
            RandomSeed() ^
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        for (int attempt = 0;; ++attempt) {
            char unique[24];
            std::snprintf(unique, sizeof unique, "%016llx",
                          static_cast<unsigned long long>(random()));
            const std::u16string path =
                fromFsPath(folder / ("pelmora-pack-" + std::string(unique) + ".theme"));
            try {
                TFileStream stream(path, TFileOpenMode::CreateNew);
                FPath = path;
                stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
                if (!stream.Close()) throw EInOutError(stream.LastSystemError());
                return;
            } catch (const EFCreateError&) {
                if (attempt == 7) throw;  // a name taken eight times over is no chance
            } catch (...) {
                remove();
                throw;
            }
        }
    }
    ~ScratchThemeFile() { remove(); }
    ScratchThemeFile(const ScratchThemeFile&) = delete;
    ScratchThemeFile& operator=(const ScratchThemeFile&) = delete;

    const std::u16string& Path() const { return FPath; }

private:
    void remove() noexcept {
        if (FPath.empty()) return;
        std::error_code ignored;
        fs::remove(toFsPath(FPath), ignored);
        FPath.clear();
    }

    std::u16string FPath;
};

// Discards the cabinet on every way out but a finished one.
struct DiscardUnlessFinished {
    TAbCabArchive& archive;
    ~DiscardUnlessFinished() { archive.DiscardCabinet(); }
};

}  // namespace

TPackTarget ResolvePackTarget(const TPackOptions& options) {
    TPackTarget target;
    if (!options.Output.empty()) {
        target.Output = options.Output;
        if (!endsWithAscii(target.Output, u".deskthemepack") &&
            !endsWithAscii(target.Output, u".themepack")) {
            target.Output += kDefaultExtension;
        }
    }
    target.Name = options.Name;
    if (target.Name.empty() && !target.Output.empty()) {
        target.Name = ExtractBaseName(fromFsPath(toFsPath(target.Output).filename()));
    }
    if (target.Name.empty() && !options.Sources.empty()) {
        target.Name = sourceName(options.Sources.front());
    }
    if (target.Name.empty()) target.Name = u"Theme";
    if (target.Output.empty()) target.Output = WindowsFileName(target.Name) + kDefaultExtension;
    return target;
}

TThemeFile PackTheme(const TPackOptions& options, const std::u16string& name,
                     const std::vector<TPackPicture>& pictures) {
    TThemeFile theme;
    theme.DisplayName = name;
    const std::u16string folder = std::u16string(kBackgroundFolder) + u"\\";
    if (!pictures.empty()) theme.Wallpaper = folder + pictures.front().FileName;
    theme.Placement = options.Position;
    theme.Background = options.Colour;
    if (pictures.size() > 1) {
        theme.Slideshow.Present = true;
        theme.Slideshow.IntervalMs = options.IntervalMs;
        theme.Slideshow.Shuffle = options.Shuffle;
        theme.Slideshow.ImagesRootPath = kBackgroundFolder;
    }
    return theme;
}

TPackMaking::TPackMaking(TPackOptions options, TTextOut& out, TTextOut& err, bool showProgress)
    : FOptions(std::move(options)),
      FOut(out),
      FErr(err),
      FBar(err, showProgress && !FOptions.Quiet) {}

void TPackMaking::note(const std::string& text) {
    if (FOptions.Quiet) return;
    FBar.Clear();
    FOut.Flush();
    FErr << kProgram << text << '\n';
    FErr.Flush();
}

void TPackMaking::checkOutputFolder(const std::u16string& output) const {
    std::error_code error;
    const fs::path path = fs::absolute(toFsPath(output), error);
    const fs::path folder = path.parent_path();
    if (!fs::is_directory(folder, error)) {
        throw EPackError(output + u": the folder " + fromFsPath(folder) + u" does not exist");
    }
    if (fs::is_directory(path, error))
        throw EPackError(output + u": a folder of that name is there");
}

int TPackMaking::Run() {
    const TPackTarget target = ResolvePackTarget(FOptions);
    try {
        checkOutputFolder(target.Output);
        TPictureCollection collection = CollectPictures(FOptions.Sources, FOptions.Recurse);
        std::vector<TPackPicture>& pictures = collection.Pictures;
        const std::string folderPrefix = utf8(kBackgroundFolder) + "\\";
        MakeNamesUnique(pictures, kLongestCabinetField - folderPrefix.size());
        int64_t total = 0;
        for (const TPackPicture& picture : pictures) total += picture.Size;
        if (pictures.size() > kMostPictures) {
            throw EPackError(target.Output + u": " + utf8ToUtf16(std::to_string(pictures.size())) +
                             u" pictures; a theme pack holds at most " +
                             utf8ToUtf16(std::to_string(kMostPictures)));
        }
        if (total > kMostPictureBytes) {
            throw EPackError(target.Output + u": the pictures come to " +
                             utf8ToUtf16(megabytes(total)) + u"; a theme pack holds at most " +
                             utf8ToUtf16(megabytes(kMostPictureBytes)));
        }
        for (const TFolderNote& folder : collection.Notes) {
            note(printableText(utf8(folder.Folder)) + ": " + std::to_string(folder.LeftOut) +
                 (folder.LeftOut == 1 ? " file" : " files") +
                 " left out (not a JPEG or PNG picture)");
        }
        if (pictures.size() == 1 && (FOptions.IntervalGiven || FOptions.ShuffleGiven)) {
            note("one picture makes no slideshow: --interval and --shuffle do not apply");
        }
        writePack(target, pictures, total);

        FBar.Clear();
        if (!FOptions.Quiet) {
            std::error_code error;
            const auto size = fs::file_size(toFsPath(target.Output), error);
            const int64_t written = error ? 0 : static_cast<int64_t>(size);
            FOut << printableText(utf8(target.Output)) << ": " << pictures.size()
                 << (pictures.size() == 1 ? " picture" : " pictures") << " as the theme \""
                 << printableText(utf8(target.Name)) << "\", " << megabytes(total)
                 << " packed into " << megabytes(written) << " ("
                 << compressionName(chosenCompression(FOptions.Compression, pictures)) << ")\n";
            FOut.Flush();
        }
        return 0;
    } catch (...) {
        FBar.Clear();
        FOut.Flush();
        // An interrupted run says so, as pelmora-extract does; the program then ends as the
        // signal would have ended it.
        const std::u16string message = StopRequested()
                                           ? target.Output + u": " + EAbUserAbort().Message()
                                           : exceptionMessage(std::current_exception());
        FErr << kProgram << printableText(utf8(message)) << '\n';
        FErr.Flush();
        return 1;
    }
}

void TPackMaking::writePack(const TPackTarget& target, const std::vector<TPackPicture>& pictures,
                            int64_t total) {
    const ScratchThemeFile themeFile = [&] {
        try {
            return ScratchThemeFile(WriteThemeFile(PackTheme(FOptions, target.Name, pictures)));
        } catch (const EGeneralError& error) {
            throw EPackError(target.Output + u": " + error.Message());
        }
    }();

    std::error_code error;
    const std::u16string output = fromFsPath(fs::absolute(toFsPath(target.Output), error));
    TAbCabArchive archive(output, 0xFF00);
    switch (chosenCompression(FOptions.Compression, pictures)) {
        case TPackCompression::pcAuto:
        case TPackCompression::pcStored:
            archive.SetCompressionType(ctNone);
            break;
        case TPackCompression::pcMszip:
            archive.SetCompressionType(ctMSZIP);
            break;
        case TPackCompression::pcLzx:
            archive.SetCompressionType(ctLZX);
            archive.SetLZXWindowBits(21);
            break;
    }
    // As in the packs Windows saves: the archive mark and nothing else (no read-only or
    // hidden mark of this system's files).
    archive.SetMemberAttributes(static_cast<uint16_t>(faArchive));
    // A pack is one cabinet: a set would need a second file that nobody installs.
    archive.SetOnRequestImage(
        [](TAbArchive&, int32_t, std::u16string&, bool& abort) { abort = true; });
    std::u16string refused;
    archive.SetOnProcessItemFailure([&](TAbArchive&, TAbArchiveItem* item, TAbProcessType,
                                        TAbErrorClass errorClass, int32_t errorCode) {
        refused =
            (item ? item->FileName() + u": " : u"") + ItemFailureMessage(errorClass, errorCode);
    });
    int64_t done = 0;
    const std::string label = printableText(utf8(fromFsPath(toFsPath(target.Output).filename())));
    archive.SetOnArchiveItemProgress(
        [&](TAbArchive&, TAbArchiveItem* item, uint8_t progress, bool& abort) {
            const int64_t inItem = item ? item->UncompressedSize() * progress / 100 : 0;
            if (total > 0) {
                FBar.Show(label, static_cast<int32_t>((done + inItem) * 99 / total));
            }
            abort = StopRequested();
        });

    DiscardUnlessFinished discard{archive};
    archive.Load();
    FBar.Show(label, 0);
    auto add = [&](const std::u16string& source, const std::u16string& storedName) {
        if (StopRequested()) throw EAbUserAbort();
        // A full path: the archive would look for a relative one in its base directory.
        std::error_code ignored;
        std::unique_ptr<TAbArchiveItem> item =
            archive.NewItem(fromFsPath(fs::absolute(toFsPath(source), ignored)));
        item->SetFileName(storedName);
        try {
            archive.Add(std::move(item));
        } catch (const EGeneralError& error) {
            if (StopRequested()) throw;
            // The library's own words name neither file: the pack and the picture are said.
            throw EPackError(target.Output + u": cannot add " + source + u": " + error.Message());
        }
        if (!refused.empty()) throw EPackError(target.Output + u": " + refused);
    };
    // The pictures, then the theme file at the pack's root, as in the packs Windows ships.
    for (const TPackPicture& picture : pictures) {
        add(picture.Source, std::u16string(kBackgroundFolder) + u"\\" + picture.FileName);
        done += picture.Size;
    }
    add(themeFile.Path(), WindowsFileName(target.Name) + u".theme");
    try {
        archive.FinishCabinet();
    } catch (const EGeneralError& error) {
        if (StopRequested()) throw;
        throw EPackError(target.Output + u": " + error.Message());
    }
    FBar.Show(label, 100);
}
