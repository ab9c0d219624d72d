// The harvest's file work. A cache may lie on a disk that others can write to (a shared
// Windows partition), so its entries are opened without following links and only when they
// are plain files; a harvested copy replaces an earlier one only once it is complete.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class TCacheFile {
public:
    // Opens `file` for reading when it is a regular file in its own right of `smallest` bytes
    // or more. A link (wherever it leads), a folder, a FIFO, a device or a socket gives null,
    // as does a smaller file or one that cannot be opened; none of these is opened at all, so
    // nothing waits for a FIFO's writer and a cache of small files costs one look per file.
    static std::unique_ptr<TCacheFile> Open(const std::filesystem::path& file,
                                            uint64_t smallest = 0);
    ~TCacheFile();
    TCacheFile(const TCacheFile&) = delete;
    TCacheFile& operator=(const TCacheFile&) = delete;

    // The size when the file was opened.
    uint64_t Size() const { return FSize; }
    // Reads up to `count` bytes from `offset` into `out`; answers how many were read (fewer
    // only at the end of the file or on an error).
    size_t ReadAt(uint64_t offset, uint8_t* out, size_t count) const;

private:
    TCacheFile(intptr_t handle, uint64_t size) : FHandle(handle), FSize(size) {}
    intptr_t FHandle;
    uint64_t FSize;
};

// A new file that is to take the place of `target`: made under a fresh hidden name beside
// it by this program alone (never an existing file, never through a link), it replaces the
// target in one step on Commit (the target itself when that is a link, never what the link
// points to), and is removed when it is given up before.
class TReplacementFile {
public:
    // Null, with the system's reason, when no file can be made beside the target.
    static std::unique_ptr<TReplacementFile> Create(const std::filesystem::path& target,
                                                    std::u16string& reason);
    // Removes the file unless it was committed.
    ~TReplacementFile();
    TReplacementFile(const TReplacementFile&) = delete;
    TReplacementFile& operator=(const TReplacementFile&) = delete;

    // Each answers false with the system's reason when it refuses.
    bool Write(const uint8_t* data, size_t count, std::u16string& reason);
    bool Commit(std::u16string& reason);

private:
    TReplacementFile(intptr_t handle, std::filesystem::path name, std::filesystem::path target)
        : FHandle(handle), FName(std::move(name)), FTarget(std::move(target)) {}
    bool close(std::u16string& reason);
    intptr_t FHandle;
    std::filesystem::path FName;
    std::filesystem::path FTarget;
    bool FOpen = true;
    bool FCommitted = false;
};

// The platform's part of TReplacementFile: each answers false (or -1) with the system's
// reason when it refuses.
namespace replacementfile {
// A new file `name`, made by this call alone, open for writing; -1 when the system refuses,
// with `taken` set when the name was in use.
intptr_t createNew(const std::filesystem::path& name, bool& taken, std::u16string& reason);
bool write(intptr_t file, const uint8_t* data, size_t count, std::u16string& reason);
bool close(intptr_t file, std::u16string& reason);
// Moves `name` over `target` in one step.
bool replace(const std::filesystem::path& name, const std::filesystem::path& target,
             std::u16string& reason);
void remove(const std::filesystem::path& name) noexcept;
}  // namespace replacementfile

// Copies the first `size` bytes of `source` to `target` through a TReplacementFile. Answers
// an empty text, or the reason of the failure; the target then stays as it was. A source
// that cannot be read to `size` bytes fails, and so does a copy during which a stop was
// requested (StopRequested).
std::u16string CopyCacheFile(const TCacheFile& source, uint64_t size,
                             const std::filesystem::path& target);
