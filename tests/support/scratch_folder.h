// A folder made for one test under the system's temporary folder, removed with everything in it
// when the test is done (kept for a look into a failure when PELMORA_KEEP_TEST_FILES is set).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return FPath; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const {
        return FPath / relative;
    }
    // A path under the folder as a narrow string, for C interfaces and shell command lines.
    std::string file(const std::filesystem::path& relative) const {
        return (FPath / relative).string();
    }
    // The folder as a UTF-16 disk path, or a path under it ("a/b" written with this system's
    // own separator, as the archive's callers hand paths over).
    std::u16string u16() const { return FPath.u16string(); }
    std::u16string u16(std::u16string_view relative) const;

    // Writes a file (making its folders) under the folder and answers its full path.
    std::filesystem::path writeFile(const std::filesystem::path& relative,
                                    std::string_view bytes = "x") const;
    std::filesystem::path writeFile(const std::filesystem::path& relative,
                                    const std::vector<uint8_t>& bytes) const;
    std::string readFile(const std::filesystem::path& relative) const;
    std::filesystem::path makeFolder(const std::filesystem::path& relative) const;

private:
    std::filesystem::path FPath;
};

}  // namespace testsupport
