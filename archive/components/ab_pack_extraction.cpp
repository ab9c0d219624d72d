#include "archive/components/ab_pack_extraction.h"

#include <filesystem>
#include <system_error>

#include "archive/cab/ab_cab_archive.h"
#include "archive/components/ab_detect_archive_type.h"
#include "archive/core/ab_exceptions.h"
#include "archive/core/ab_file_system.h"
#include "archive/core/ab_text.h"
#include "archive/core/ab_utils.h"
#include "util/common_func.h"
#include "util/member_output_path.h"

namespace {

namespace fs = std::filesystem;

// A folder path as this system compares it: Windows folds letter case and reads "/" as "\".
std::u16string folderKey(std::u16string_view path) {
    std::u16string key(path);
    if constexpr (NativePathStyle == PathStyle::Windows) {
        for (char16_t& c : key) c = c == u'/' ? u'\\' : unicodeUpper(c);
    }
    return key;
}

}  // namespace

std::u16string PackFolderName(const std::u16string& Pack, PathStyle style) {
    std::u16string name = ExtractBaseName(Pack);
    if (style == PathStyle::Windows) {
        name = std::u16string(asWindowsReadsIt(name));
        if (namesWindowsDevice(name)) name.insert(0, u"_");
    }
    // Joined to a folder, these would name that folder itself or its parent.
    if (name.empty() || name == u"." || name == u"..") return u"_";
    return name;
}

std::u16string PackTargetFolder(const std::u16string& Pack, const std::u16string& Root) {
    const std::u16string name = PackFolderName(Pack);
    if (!Root.empty()) return JoinPath(Root, name);
    return Pack.substr(0, Pack.size() - ExtractFileName(Pack).size()) + name;
}

void CheckPackIsCabinet(const std::u16string& Pack) {
    if (!FileExists(Pack)) RaiseNotACabinet(Pack);
    if (DetectArchiveType(Pack, TAbArchiveType::atCab) != TAbArchiveType::atCab) {
        throw EAbInvalidCabFile();
    }
}

void RaiseNotACabinet(const std::u16string& Pack) {
    // Only a pack that is not there at all is "not found"; a folder, an unreadable file or
    // one of other content is, to the user, a file that is no cabinet.
    if (!FileExists(Pack) && !DirectoryExists(Pack)) throw EAbFileNotFound();
    throw EAbInvalidCabFile();
}

void CheckSetReadToItsEnd(const TAbArchive* Archive) {
    const auto* cabinet = dynamic_cast<const TAbCabArchive*>(Archive);
    if (cabinet && !cabinet->SetBreak().empty())
        throw EAbCabException(cabinet->SetBreak() +
                              u"; the members stored from there on are missing");
}

bool CreatePackFolder(const std::u16string& Folder) {
    if (DirectoryExists(Folder)) return false;
    CreateDirectoryChain(Folder);
    return true;
}

size_t TPackFolders::TIdentityHash::operator()(
    const platform::EntryIdentity& identity) const noexcept {
    return std::hash<uint64_t>()(identity.index * 0x9E3779B97F4A7C15u ^ identity.volume);
}

std::u16string TPackFolders::Claim(const std::u16string& Pack, const std::u16string& Root) {
    const std::u16string base = PackTargetFolder(Pack, Root);
    const std::u16string packKey = folderKey(Pack) + u'\0' + folderKey(base);
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(FLock);
    auto again = FByPack.find(packKey);
    if (again == FByPack.end()) {
        std::u16string folder = claimNew(packKey, base);
        FHeld[folderKey(folder)] = {self, 1};
        return folder;
    }
    // The same pack named again: its own folder, once another thread's extraction into it is
    // over, and made anew if the run took it away.
    const std::u16string folder = again->second;
    const std::u16string key = folderKey(folder);
    FReleased.wait(lock, [&] {
        const auto held = FHeld.find(key);
        return held == FHeld.end() || held->second.Holder == self;
    });
    if (CreatePackFolder(folder)) remember(folder, packKey, true);
    THeld& held = FHeld[key];
    held.Holder = self;
    ++held.Claims;
    return folder;
}

std::u16string TPackFolders::claimNew(const std::u16string& packKey, const std::u16string& base) {
    const auto [next, firstOfName] = FNextNumber.try_emplace(folderKey(base), 1);
    for (uint32_t n = next->second;; ++n) {
        const std::u16string candidate =
            n == 1 ? base : base + u" (" + utf8ToUtf16(std::to_string(n)) + u")";
        if (FGiven.contains(folderKey(candidate))) continue;
        std::error_code error;
        const fs::path path = toFsPath(candidate);
        const fs::file_status entry = fs::symlink_status(path, error);
        bool made = false;
        if (!fs::exists(entry)) {
            made = CreatePackFolder(candidate);
            // Made by someone else in the meantime: not this run's to write into.
            if (!made) continue;
        } else {
            // An existing folder is the pack's own only for the first pack of its name, and
            // only when it is not one this run handed out under another spelling.
            platform::EntryIdentity identity;
            const bool usable = n == 1 && firstOfName && fs::is_directory(path, error) &&
                                !(platform::readEntryIdentity(candidate, identity) &&
                                  FIdentities.contains(identity));
            if (!usable) continue;
        }
        next->second = n + 1;
        remember(candidate, packKey, made);
        return candidate;
    }
}

void TPackFolders::remember(const std::u16string& folder, const std::u16string& packKey,
                            bool made) {
    TGiven& given = FGiven[folderKey(folder)];
    given.Made = made;
    if (given.Known) FIdentities.erase(given.Identity);
    given.Known = platform::readEntryIdentity(folder, given.Identity);
    if (given.Known) FIdentities.insert(given.Identity);
    FByPack[packKey] = folder;
}

void TPackFolders::Release(const std::u16string& Folder) noexcept {
    try {
        const std::u16string key = folderKey(Folder);
        {
            const std::lock_guard lock(FLock);
            const auto held = FHeld.find(key);
            if (held != FHeld.end() && --held->second.Claims == 0) FHeld.erase(held);
            release(Folder, key);
        }
        FReleased.notify_all();
    } catch (...) {
        // Keeping a folder that could have gone loses nothing.
    }
}

void TPackFolders::release(const std::u16string& Folder, const std::u16string& key) {
    try {
        const auto found = FGiven.find(key);
        if (found == FGiven.end() || !found->second.Made) return;
        TGiven& given = found->second;
        if (!RemoveEmptyFolder(Folder)) return;
        given.Made = false;
        if (given.Known) FIdentities.erase(given.Identity);
        given.Known = false;
    } catch (...) {
        // Keeping a folder that could have gone loses nothing.
    }
}
