#include "support/peer_tools.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace testsupport {
namespace {

// The Debian package that brings each tool.
const char* packageOf(const char* tool) {
    if (std::string_view(tool) == "7zz") return "7zip";
    return tool;  // cabextract and gcab come in packages of their own name
}

bool onPath(std::string_view tool) {
#ifdef _WIN32
    (void)tool;
    return false;  // no peer tool on Windows; the tests that need one are left out there
#else
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (true) {
        const std::size_t cut = folders.find(':');
        std::string_view folder = folders.substr(0, cut);
        if (folder.empty()) folder = ".";
        const std::string candidate = std::string(folder) + "/" + std::string(tool);
        if (::access(candidate.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(candidate))
            return true;
        if (cut == std::string_view::npos) return false;
        folders.remove_prefix(cut + 1);
    }
#endif
}

}  // namespace

const char* peerToolOf(CabMaker maker) {
#ifdef _WIN32
    (void)maker;
    return nullptr;
#else
    return maker == CabMaker::GcabStored || maker == CabMaker::GcabMszip ? "gcab" : nullptr;
#endif
}

std::string missingPeerTools(std::initializer_list<const char*> tools) {
    std::string missing;
    std::string packages;
    for (const char* tool : tools) {
        if (!tool || onPath(tool)) continue;
        missing += missing.empty() ? "" : ", ";
        missing += tool;
        packages += " ";
        packages += packageOf(tool);
    }
    if (missing.empty()) return missing;
    return "peer tool missing: " + missing + " (not on the PATH; on Debian: apt-get install" +
           packages + ")";
}

bool peerToolsRequired() {
    const char* value = std::getenv("PELMORA_REQUIRE_PEER_TOOLS");
    return value && *value && std::string_view(value) != "0";
}

}  // namespace testsupport
