#include "support/scratch_folder.h"

#include <atomic>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include "support/files.h"

namespace fs = std::filesystem;

namespace testsupport {
namespace {

// Fixtures take permissions away (read-only members, unreadable folders); each folder gets its
// owner's rights back before its entries are listed, so that everything can be removed. Links
// are not followed: a link's target may lie outside the scratch folder.
void giveBackPermissions(const fs::path& path) {
    std::error_code ignored;
    if (fs::is_symlink(fs::symlink_status(path, ignored))) return;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    if (!fs::is_directory(fs::symlink_status(path, ignored))) return;
    for (fs::directory_iterator it(path, ignored), end; it != end; it.increment(ignored))
        giveBackPermissions(it->path());
}

}  // namespace

ScratchFolder::ScratchFolder() {
    // A new folder under a random name; creating it is the test that nobody else has it.
    static std::atomic<unsigned> counter{0};
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        FPath = fs::temp_directory_path() /
                ("pelmora-test-" + std::to_string(entropy()) + "-" + std::to_string(++counter));
        std::error_code error;
        if (fs::create_directory(FPath, error)) return;
    }
    throw std::runtime_error("cannot make a scratch folder under " +
                             fs::temp_directory_path().string());
}

ScratchFolder::~ScratchFolder() {
    if (std::getenv("PELMORA_KEEP_TEST_FILES")) return;
    giveBackPermissions(FPath);
    std::error_code ignored;
    fs::remove_all(FPath, ignored);
}

std::u16string ScratchFolder::u16(std::u16string_view relative) const {
    return (FPath / fs::path(relative)).make_preferred().u16string();
}

fs::path ScratchFolder::writeFile(const fs::path& relative, std::string_view bytes) const {
    testsupport::writeFile(FPath / relative, bytes);
    return FPath / relative;
}

fs::path ScratchFolder::writeFile(const fs::path& relative,
                                  const std::vector<uint8_t>& bytes) const {
    testsupport::writeFile(FPath / relative, bytes);
    return FPath / relative;
}

std::string ScratchFolder::readFile(const fs::path& relative) const {
    return testsupport::readFile(FPath / relative);
}

fs::path ScratchFolder::makeFolder(const fs::path& relative) const {
    fs::create_directories(FPath / relative);
    return FPath / relative;
}

}  // namespace testsupport
