#include "desktop/file_replacement.h"

#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "archive/cab/ab_output_file.h"

namespace fs = std::filesystem;

namespace {

void writeAll(pelmora::PendingOutputFile& file, const char* bytes, size_t count,
              const fs::path& path) {
    if (file.Stream().Write(bytes, static_cast<int32_t>(count)) != static_cast<int32_t>(count)) {
        file.Discard();
        throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace

void ReplaceFileWith(const fs::path& path, const std::string& text) {
    pelmora::PendingOutputFile file(path.u16string());
    writeAll(file, text.data(), text.size(), path);
    // No stamp of its own: the file carries the time it was written.
    file.Commit(0, 0, 0);
}

void PlaceFileAs(const fs::path& source, const fs::path& target) {
    // A link made under a name of our own beside the target, then moved over it.
    fs::path link = target;
    link += ".pelmora-link";
    std::error_code error;
    fs::remove(link, error);
    fs::create_hard_link(source, link, error);
    if (!error) {
        fs::rename(link, target, error);
        if (!error) return;
        std::error_code ignored;
        fs::remove(link, ignored);
    }

    std::ifstream in(source, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + source.string());
    pelmora::PendingOutputFile file(target.u16string());
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        writeAll(file, buffer.data(), size_t(in.gcount()), target);
    }
    if (in.bad()) {
        file.Discard();
        throw std::runtime_error("cannot read " + source.string());
    }
    file.Commit(0, 0, 0);
}
