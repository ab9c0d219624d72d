#include "support/cabinet_maker.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "support/files.h"
#include "support/peer_tools.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace testsupport {
namespace {

std::string diskName(std::string stored) {
    std::replace(stored.begin(), stored.end(), '\\', '/');
    return stored;
}

std::string cabtoolCommand(const char* method, const fs::path& cabinet) {
    return shellQuote(builtProgram("cabtool")) + " create -z " + method + " " +
           shellQuote(cabinet.string());
}

std::string makerCommand(CabMaker maker, const fs::path& cabinet) {
#ifdef _WIN32
    // No peer tools on Windows: our own cabtool's stored and MSZIP output stand in for gcab's.
    if (maker == CabMaker::GcabStored) return cabtoolCommand("none", cabinet);
    if (maker == CabMaker::GcabMszip) maker = CabMaker::CabtoolMszip;
#endif
    switch (maker) {
        case CabMaker::GcabStored:
            return "gcab -c " + shellQuote(cabinet.string());
        case CabMaker::GcabMszip:
            return "gcab -c -z " + shellQuote(cabinet.string());
        case CabMaker::CabtoolLzx:
            return cabtoolCommand("lzx:21", cabinet);
        case CabMaker::CabtoolMszip:
            return cabtoolCommand("mszip", cabinet);
    }
    return {};
}

}  // namespace

const char* makerName(CabMaker maker) {
    switch (maker) {
        case CabMaker::GcabStored:
            return "GcabStored";
        case CabMaker::GcabMszip:
            return "GcabMszip";
        case CabMaker::CabtoolLzx:
            return "CabtoolLzx";
        case CabMaker::CabtoolMszip:
            return "CabtoolMszip";
    }
    return "?";
}

std::time_t localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
    t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second, t.tm_isdst = -1;
    return std::mktime(&t);
}

int runCabtool(const fs::path& folder, const std::string& arguments) {
    return runQuietlyIn(folder, shellQuote(builtProgram("cabtool")) + " " + arguments);
}

void setModified(const fs::path& path, std::time_t when) {
    const auto moment = std::chrono::system_clock::from_time_t(when);
    fs::last_write_time(path, std::chrono::file_clock::from_sys(moment));
}

std::vector<CabMember> themePackMembers() {
    std::string jpeg(3000, '\0');
    std::string png(5000, '\0');
    for (std::size_t i = 0; i < jpeg.size(); ++i) jpeg[i] = static_cast<char>((i * 7) % 251);
    for (std::size_t i = 0; i < png.size(); ++i) png[i] = static_cast<char>((i * i) % 253);
    return {{"DesktopBackground\\img1.jpg", "\xFF\xD8\xFF\xE0" + jpeg,
             localTime(2019, 10, 1, 8, 30, 0)},
            {"DesktopBackground\\img2.PNG", "\x89PNG\r\n" + png, localTime(2020, 1, 1, 12, 0, 0)},
            {"Autumn.theme", "[Theme]\r\nDisplayName=Autumn\r\n", localTime(2020, 3, 4, 5, 6, 8)}};
}

fs::path makeCabinet(const fs::path& cabinet, const std::vector<CabMember>& members,
                     CabMaker maker) {
    // A test that did not ask for the tool first still fails naming what is missing.
    const std::string missing = missingPeerTools({peerToolOf(maker)});
    if (!missing.empty()) throw std::runtime_error("cannot make a cabinet: " + missing);
    // The staging folder goes whatever happens: tests list the folders they write into.
    const fs::path staging = cabinet.parent_path() / (".staging-" + cabinet.filename().string());
    std::string command = makerCommand(maker, fs::absolute(cabinet));
    for (const CabMember& member : members) {
        const fs::path file = staging / utf8Path(diskName(member.storedName));
        writeFile(file, member.content);
        if (member.modified) setModified(file, *member.modified);
        // Appended piece by piece: GCC 12 at -O3 misreads " " + a temporary string as an
        // overlapping copy and warns.
        command += ' ';
        command += shellQuote(diskName(member.storedName));
    }
    fs::create_directories(staging);
    const int status = runQuietlyIn(staging, command);
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    if (status != 0 || !fs::exists(cabinet))
        throw std::runtime_error("could not make a cabinet: " + command);
    return cabinet;
}

std::size_t attributeOffset(const std::vector<uint8_t>& cabinet, const std::string& storedName) {
    // A file entry: size (4), folder offset (4), folder index (2), date (2), time (2),
    // attributes (2), then the zero-terminated name.
    std::vector<uint8_t> key(storedName.begin(), storedName.end());
    key.push_back(0);
    auto at = std::search(cabinet.begin(), cabinet.end(), key.begin(), key.end());
    if (at == cabinet.end()) return std::string::npos;
    return static_cast<std::size_t>(at - cabinet.begin()) - 2;
}

}  // namespace testsupport
