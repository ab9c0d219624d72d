// What the window and pelmora-extract agree on for a theme pack: which members it gives, which
// folder they go into, and what a pack that cannot be opened as a cabinet reports.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "archive/core/ab_platform.h"
#include "util/path_style.h"

// The members a pack gives unless told otherwise: its pictures, in any letter case.
inline constexpr char16_t kPackPictureMask[] = u"*.jpg;*.png";

// The name of a pack's folder: the pack's file name without its extension ("Autumn" for
// "/packs/Autumn.themepack", "a.b" for "a.b.deskthemepack"), made so that it names a folder
// of its own below the place it is joined to. Under Windows trailing dots and spaces go, as
// Windows drops them ("Autumn..themepack" gives "Autumn"), and a device name gets a "_" in
// front ("CON.themepack" gives "_CON"); a name left empty, "." or ".." (".themepack",
// "..themepack", "...themepack") becomes "_".
std::u16string PackFolderName(const std::u16string& Pack, PathStyle style = NativePathStyle);

// The folder a pack is extracted into when no other pack of the run claims it first: its
// PackFolderName beside the pack ("/packs/Autumn.themepack" gives "/packs/Autumn"), or
// inside Root when one is given (Root "/out" gives "/out/Autumn"). A Root joined with the
// name raises EInvalidPathChars as JoinPath does.
std::u16string PackTargetFolder(const std::u16string& Pack, const std::u16string& Root = {});

// Returns when Pack may be opened as a cabinet; raises EAbFileNotFound when nothing is there,
// EAbInvalidCabFile for a folder or a file whose content is not a cabinet.
void CheckPackIsCabinet(const std::u16string& Pack);

// Why a pack the extractor did not open as a cabinet cannot be extracted: EAbFileNotFound for a
// missing pack, EAbInvalidCabFile for anything else.
[[noreturn]] void RaiseNotACabinet(const std::u16string& Pack);

class TAbArchive;

// Raises EAbCabException, naming the cabinet, when Archive is a cabinet whose set could not be
// read to its end (a later cabinet is missing, damaged or of another set). Called once the
// pack's members have been extracted or listed: those of the cabinets before the break come
// out, each member that runs on into it fails alone, and this says that the members stored
// from there on are missing, so that a pack is never reported whole when it is not.
void CheckSetReadToItsEnd(const TAbArchive* Archive);

// Makes Folder and every missing folder above it; answers whether Folder was missing, so that
// a caller who ends up writing nothing into it can take it away again. Raises EInOutError when
// it cannot be made, a file of its name included.
bool CreatePackFolder(const std::u16string& Folder);

// The pack folders of one run (one pelmora-extract command, one pass of the window over its
// queue), handed out so that no pack writes into another pack's folder or into a folder of
// the user's that merely shares its name:
// - the first pack of a name gets PackTargetFolder, made when missing; an existing folder of
//   that name is used as it is (its files of the same names are replaced);
// - every later pack of that name gets "NAME (2)", "NAME (3)"... the first of them that
//   nothing on disk takes, so a folder a later pack writes into is always one this run made;
// - names compare as the file system compares them: an existing folder that is one the run
//   already handed out, under whatever spelling (letter case on Windows or on a FAT disk, a
//   short name), is never handed out again;
// - a pack named again in the same run gets its folder again.
// The number after a name is remembered, so n packs of one name cost n claims, not n².
// Several threads may claim and release at once; the names then follow the order of the
// claims, so a caller that wants the names of a serial run claims in that run's order.
class TPackFolders {
public:
    // The folder for Pack, beside it or inside Root, existing once the call returns. Raises
    // EInOutError (with the system's reason) when it cannot be made, EInvalidPathChars for a
    // Root that cannot be a path. A pack named again while another thread still holds an
    // earlier claim on its folder waits until that claim is released: two extractions never
    // write into one folder at the same time, and the folder the earlier one leaves empty and
    // takes away is made anew for the later one. A thread's own claims never wait.
    std::u16string Claim(const std::u16string& Pack, const std::u16string& Root = {});
    // To be called once the pack is done with Folder, however it went: a folder this run made
    // and the pack left empty (it failed before writing, or had nothing to write) is taken
    // away again. Folders the run did not make are never touched. Never raises.
    void Release(const std::u16string& Folder) noexcept;

private:
    // A folder handed out: whether this run made it (and has not taken it away again), and
    // which folder it is on disk, when the system could tell.
    struct TGiven {
        bool Made = false;
        bool Known = false;
        platform::EntryIdentity Identity;
    };
    struct TIdentityHash {
        size_t operator()(const platform::EntryIdentity& identity) const noexcept;
    };
    std::u16string claimNew(const std::u16string& packKey, const std::u16string& base);
    void remember(const std::u16string& folder, const std::u16string& packKey, bool made);
    // Takes away Folder (of the given key) when this run made it and it is empty.
    void release(const std::u16string& Folder, const std::u16string& key);

    std::mutex FLock;  // guards everything below
    std::condition_variable FReleased;
    // The claims not yet released, by folder key: the thread that holds them, and how many.
    struct THeld {
        std::thread::id Holder;
        uint32_t Claims = 0;
    };
    std::unordered_map<std::u16string, THeld> FHeld;

    std::unordered_map<std::u16string, TGiven> FGiven;           // by folder key
    std::unordered_map<std::u16string, std::u16string> FByPack;  // pack and target -> folder
    std::unordered_map<std::u16string, uint32_t> FNextNumber;    // base key -> next "(N)"
    std::unordered_set<platform::EntryIdentity, TIdentityHash> FIdentities;
};

// One pack's claim on its folder for the length of its extraction: Release runs when it ends,
// also when an exception passes.
class TPackFolderClaim {
public:
    TPackFolderClaim(TPackFolders& Folders, const std::u16string& Pack,
                     const std::u16string& Root = {})
        : FFolders(Folders), FFolder(Folders.Claim(Pack, Root)) {}
    ~TPackFolderClaim() { FFolders.Release(FFolder); }
    TPackFolderClaim(const TPackFolderClaim&) = delete;
    TPackFolderClaim& operator=(const TPackFolderClaim&) = delete;
    const std::u16string& Folder() const { return FFolder; }

private:
    TPackFolders& FFolders;
    std::u16string FFolder;
};
