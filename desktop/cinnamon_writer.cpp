// Cinnamon's part: the pack's folder added once to
// $XDG_CONFIG_HOME/cinnamon/backgrounds/user-folders.lst. Backgrounds then shows it as a
// collection, and can play it as a slideshow.
#include "desktop/cinnamon_writer.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "desktop/desktop_writer.h"
#include "desktop/file_replacement.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string_view> linesOf(std::string_view list) {
    std::vector<std::string_view> lines;
    while (!list.empty()) {
        const size_t end = list.find('\n');
        lines.push_back(list.substr(0, end));
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return lines;
}

std::optional<std::string> readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class Writer : public TDesktopWriter {
public:
    explicit Writer(const TDesktopPlaces& places) : FPlaces(places) {}

    TDesktop Desktop() const override { return TDesktop::dkCinnamon; }
    const char* Key() const override { return "cinnamon"; }

    TWritten Write(const TBackgroundRegistration& registration, const fs::path&,
                   const std::vector<fs::path>& earlier) override {
        const fs::path file = listFile();
        std::optional<std::string> list = readFile(file);
        const bool existed = list.has_value();
        if (!existed) list = firstList();
        TWritten written{{}, file};
        std::string changed = *list;
        for (const fs::path& folder : registration.Folders) {
            const std::string line = folder.string();
            // The list is read line by line, "\r" ending a line as well.
            if (line.find_first_of("\r\n") != std::string::npos) {
                throw std::runtime_error(
                    "the folder's path holds a line break, which the list "
                    "cannot hold");
            }
            const std::string added = WithFolderListed(changed, line);
            if (added != changed ||
                std::find(earlier.begin(), earlier.end(), folder) != earlier.end()) {
                written.Entries.push_back(folder);
            }
            changed = added;
        }
        if (!existed || changed != *list) {
            fs::create_directories(file.parent_path());
            ReplaceFileWith(file, changed);
        }
        return written;
    }

    void Remove(const fs::path& entry) override {
        const fs::path file = listFile();
        const std::optional<std::string> list = readFile(file);
        if (!list) return;
        const std::string changed = WithoutFolder(*list, entry.string());
        if (changed != *list) ReplaceFileWith(file, changed);
    }

private:
    fs::path listFile() const {
        return RequiredPlace(FPlaces.ConfigHome) / "cinnamon" / "backgrounds" / "user-folders.lst";
    }

    // What Cinnamon itself starts a missing list with, so that writing it first hides
    // nothing the user saw before: the list of its older place (~/.cinnamon/backgrounds),
    // which it reads while the new one is missing, else the user's pictures folder.
    std::string firstList() const {
        if (FPlaces.Home.empty()) return {};
        if (auto older =
                readFile(FPlaces.Home / ".cinnamon" / "backgrounds" / "user-folders.lst")) {
            return *older;
        }
        return PicturesFolder(FPlaces).string() + "\n";
    }

    TDesktopPlaces FPlaces;
};

}  // namespace

std::string WithFolderListed(std::string_view list, std::string_view folder) {
    for (std::string_view line : linesOf(list)) {
        if (line == folder) return std::string(list);
    }
    std::string changed(list);
    if (!changed.empty() && changed.back() != '\n') changed += '\n';
    return changed + std::string(folder) + "\n";
}

std::string WithoutFolder(std::string_view list, std::string_view folder) {
    std::string changed;
    for (std::string_view rest = list; !rest.empty();) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        const std::string_view withEnd =
            end == std::string_view::npos ? rest : rest.substr(0, end + 1);
        if (line != folder) changed += withEnd;
        rest.remove_prefix(withEnd.size());
    }
    return changed;
}

std::unique_ptr<TDesktopWriter> CinnamonWriter(const TDesktopPlaces& places) {
    return std::make_unique<Writer>(places);
}
