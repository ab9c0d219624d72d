// Real cabinets for the tests, written by the peer tool gcab (stored or MSZIP) or by our own
// cabtool (LZX, MSZIP), from members given as stored name, content and modification time.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

enum class CabMaker { GcabStored, GcabMszip, CabtoolLzx, CabtoolMszip };

struct CabMember {
    CabMember(std::string name, std::string_view bytes, std::optional<std::time_t> when = {})
        : storedName(std::move(name)), content(bytes), modified(when) {}
    CabMember(std::string name, const std::vector<uint8_t>& bytes,
              std::optional<std::time_t> when = {})
        : storedName(std::move(name)), content(bytes.begin(), bytes.end()), modified(when) {}

    std::vector<uint8_t> bytes() const { return {content.begin(), content.end()}; }

    std::string storedName;  // "\" or "/" between folders; the cabinet stores "\"
    std::string content;
    // Local time, an even second (DOS time has 2-second steps); the time of writing when absent.
    std::optional<std::time_t> modified;
};

const char* makerName(CabMaker maker);

// Writes the members into a staging folder beside the cabinet, lets the maker pack them into
// one folder of the cabinet, removes the staging folder and answers the cabinet's path. Throws,
// naming the tool when it is missing (see peer_tools.h) and the command when it refuses.
std::filesystem::path makeCabinet(const std::filesystem::path& cabinet,
                                  const std::vector<CabMember>& members,
                                  CabMaker maker = CabMaker::CabtoolLzx);

// Runs our cabtool in the folder with the arguments (names without spaces or quotes), its
// report thrown away; its exit status as runShell answers it.
int runCabtool(const std::filesystem::path& folder, const std::string& arguments);

// A theme pack as Windows ships them: two wallpapers in a folder and the theme file.
std::vector<CabMember> themePackMembers();

// Local time as a time_t.
std::time_t localTime(int year, int month, int day, int hour, int minute, int second);
// Sets a file's last write time.
void setModified(const std::filesystem::path& path, std::time_t when);

// The offset of a member's attribute word in a cabinet's file table, for tests that set
// stored attributes gcab cannot write. npos when the name is not found.
std::size_t attributeOffset(const std::vector<uint8_t>& cabinet, const std::string& storedName);

}  // namespace testsupport
