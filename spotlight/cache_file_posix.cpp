// POSIX: an entry is looked at with lstat() and opened with O_NOFOLLOW, then checked again
// through its descriptor, so that an entry swapped for a link or a FIFO in between is refused
// too.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "spotlight/cache_file.h"
#include "util/errors.h"

namespace fs = std::filesystem;

std::unique_ptr<TCacheFile> TCacheFile::Open(const fs::path& file, uint64_t smallest) {
    struct stat seen;
    if (lstat(file.c_str(), &seen) != 0 || !S_ISREG(seen.st_mode)) return nullptr;
    if (uint64_t(seen.st_size) < smallest) return nullptr;
    const int handle =
        open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0) return nullptr;
    struct stat opened;
    if (fstat(handle, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != seen.st_dev ||
        opened.st_ino != seen.st_ino || uint64_t(opened.st_size) < smallest) {
        close(handle);
        return nullptr;
    }
    return std::unique_ptr<TCacheFile>(new TCacheFile(handle, uint64_t(opened.st_size)));
}

TCacheFile::~TCacheFile() {
    close(int(FHandle));
}

size_t TCacheFile::ReadAt(uint64_t offset, uint8_t* out, size_t count) const {
    size_t done = 0;
    while (done < count) {
        const ssize_t got = pread(int(FHandle), out + done, count - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += size_t(got);
    }
    return done;
}

namespace replacementfile {

intptr_t createNew(const fs::path& name, bool& taken, std::u16string& reason) {
    const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    taken = file < 0 && errno == EEXIST;
    if (file < 0) reason = systemErrorText(errno);
    return file;
}

bool write(intptr_t file, const uint8_t* data, size_t count, std::u16string& reason) {
    while (count > 0) {
        const ssize_t written = ::write(int(file), data, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            reason = systemErrorText(written < 0 ? errno : ENOSPC);
            return false;
        }
        data += written;
        count -= size_t(written);
    }
    return true;
}

bool close(intptr_t file, std::u16string& reason) {
    if (::close(int(file)) == 0) return true;
    reason = systemErrorText(errno);
    return false;
}

bool replace(const fs::path& name, const fs::path& target, std::u16string& reason) {
    if (rename(name.c_str(), target.c_str()) == 0) return true;
    reason = systemErrorText(errno);
    return false;
}

void remove(const fs::path& name) noexcept {
    unlink(name.c_str());
}

}  // namespace replacementfile
