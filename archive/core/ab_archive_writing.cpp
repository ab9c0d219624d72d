// The writing side of TAbArchive: add, delete, freshen, replace and move. None of them writes
// the archive itself; each marks the affected item with a pending action for WriteArchive.
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <vector>

#include "archive/core/ab_archive.h"
#include "archive/core/ab_text.h"
#include "archive/core/ab_utils.h"
#include "util/errors.h"

namespace {

// The error code of a stored name that is already taken.
constexpr int32_t kDuplicateName = 7;

// A mask containing "*" or "?" is a wildcard pattern; AddFilesEx uses this to decide whether a
// found name is joined with BaseDirectory before it is compared with the archive's own file name.
bool hasWildcard(std::u16string_view mask) {
    return mask.find_first_of(u"*?") != mask.npos;
}

// A disk path or mask with the platform's separators.
std::u16string nativeSeparators(std::u16string_view path) {
    // On Windows FixSlashes does the conversion; elsewhere each backslash becomes "/", so
    // "pics\a.jpg" turns into "pics/a.jpg".
    std::u16string native(path);
    if constexpr (NativePathStyle == PathStyle::Windows) {
        FixSlashes(native);
    } else {
        std::replace(native.begin(), native.end(), u'\\', u'/');
    }
    return native;
}

// On Windows a drive prefix such as "C:" or a leading backslash counts as rooted; elsewhere only a
// leading "/". NormalizeStoredName uses this to decide whether DOS mode prefixes BaseDirectory.
bool isRootedDiskPath(std::u16string_view path) {
    if constexpr (NativePathStyle == PathStyle::Windows) {
        return (path.size() > 1 && path[1] == u':') || path.starts_with(u'\\');
    }
    return path.starts_with(u'/');
}

}  // namespace

// Every marking operation ends here. With FAutoSave on, each single change is written at once by
// Save; otherwise it waits for a later save.
void TAbArchive::markDirty() {
    FIsDirty = true;
    if (FAutoSave) Save();
}

template <typename Select, typename Act>
void TAbArchive::walkItemsBackwards(Select select, Act act) {
    // A save on the way may drop items, so the index is checked against the live count.
    for (int32_t index = Count() - 1; index >= 0; --index) {
        if (index >= Count()) continue;
        if (select(FItemList->Get(index))) act(index);
    }
}

// Takes ownership of aItem. For a name that is already active, soFreshen is checked before
// soReplace, and the new item is only passed along to find the stored one. Without either option,
// the failure is reported with kDuplicateName. On every early return the new item is freed with
// aItem.
void TAbArchive::Add(std::unique_ptr<TAbArchiveItem> aItem) {
    EnsureValid();
    if (FItemList->IsActiveDupe(aItem->FileName())) {
        if (FStoreOptions.Contains(soFreshen)) {
            Freshen(aItem.get());
        } else if (FStoreOptions.Contains(soReplace)) {
            Replace(aItem.get());
        } else {
            ReportItemFailure(aItem.get(), ptAdd, ecCorvana, kDuplicateName);
        }
        return;
    }
    bool confirm = true;
    // Confirm starts as true, and the handler may clear it to skip the item; a skipped item is
    // freed here.
    ConfirmProcessItem(aItem.get(), ptAdd, confirm);
    if (!confirm) return;
    aItem->SetAction(aaAdd);
    // Ownership moves to the list only after the action is set, so a listed item always carries
    // its pending aaAdd.
    FItemList->Add(aItem.release());
    markDirty();
}

void TAbArchive::AddFiles(std::u16string_view FileMask, int32_t SearchAttr) {
    AddFilesEx(FileMask, u"", SearchAttr);
}

void TAbArchive::AddFilesEx(std::u16string_view FileMask, std::u16string_view ExclusionMask,
                            int32_t SearchAttr) {
    EnsureValid();
    // Without empty-folder support, the directory attribute is cleared so that folders are not
    // found and added as items.
    if (!SupportsEmptyFolders()) SearchAttr &= ~faDirectory;
    const bool wild = hasWildcard(FileMask);
    const std::u16string mask = nativeSeparators(FileMask);
    const std::u16string exclusion = nativeSeparators(ExclusionMask);
    const bool recurse = FStoreOptions.Contains(soRecurse);
    // Relative masks are looked up in BaseDirectory, which is the current directory while the
    // found files are added, so that a format expanding a relative name to a full disk path
    // finds the file that was found.
    const bool relative = ClassifyPath(mask) != pkFullPath;
    CurrentDirectoryScope inBase(relative ? std::u16string_view(BaseDirectory()) : u"");
    std::vector<std::u16string> found;
    std::vector<std::u16string> excluded;
    FindMatchingFilesList(mask, SearchAttr, found, recurse);
    // The exclusion list is built by the same search, so a found name is skipped only when the
    // very same string appears in it.
    if (!exclusion.empty()) FindMatchingFilesList(exclusion, SearchAttr, excluded, recurse);
    for (const auto& name : found) {
        if (std::find(excluded.begin(), excluded.end(), name) != excluded.end()) continue;
        const std::u16string asArchive = wild ? JoinPath(BaseDirectory(), name) : name;
        // The archive's own file is never added to itself.
        if (asArchive == FArchiveName) continue;
        // Each found file goes through Add, so duplicate handling and confirmation apply to it one
        // by one.
        Add(NewItem(name));
    }
}

// Unlike Add, this saves at once, because the data is read from aStream, which is only at hand
// during this call. FInStream points at it just for that Save and is cleared on both the normal
// and the exceptional exit.
void TAbArchive::AddFromStream(const std::u16string& NewName, TStream& aStream) {
    EnsureValid();
    std::unique_ptr<TAbArchiveItem> fresh = NewItem(NewName);
    TAbArchiveItem* target = fresh.get();
    TAbProcessType processType = ptAdd;
    // For a duplicate with soFreshen or soReplace, the new item is dropped and the stored item is
    // marked instead, reported as ptReplace.
    if (FItemList->IsActiveDupe(NewName)) {
        if (!FStoreOptions.Contains(soFreshen) && !FStoreOptions.Contains(soReplace)) {
            ReportItemFailure(fresh.get(), ptAdd, ecCorvana, kDuplicateName);
            return;
        }
        fresh.reset();
        target = FItemList->Get(FindFile(NewName));
        processType = ptReplace;
    }
    bool confirm = true;
    ConfirmProcessItem(target, processType, confirm);
    if (!confirm) return;
    FInStream = &aStream;
    target->SetAction(aaStreamAdd);
    if (fresh) FItemList->Add(fresh.release());
    // FIsDirty is set directly rather than through markDirty, since Save follows unconditionally.
    FIsDirty = true;
    try {
        Save();
    } catch (...) {
        FInStream = nullptr;
        throw;
    }
    FInStream = nullptr;
}

// An item not found in the list is ignored without a report.
void TAbArchive::Delete(const TAbArchiveItem* aItem) {
    EnsureValid();
    const int32_t index = FindItem(aItem);
    if (index >= 0) DeleteAt(index);
}

void TAbArchive::DeleteAt(int32_t Index) {
    EnsureValid();
    // A pending save of this item is done first, and the item is then read again at Index rather
    // than reused from before that save.
    SaveIfPending(FItemList->Get(Index));
    TAbArchiveItem* item = FItemList->Get(Index);
    bool confirm = true;
    ConfirmProcessItem(item, ptDelete, confirm);
    if (!confirm) return;
    // The item stays in the list, marked aaDelete, until the archive is written.
    item->SetAction(aaDelete);
    markDirty();
}

void TAbArchive::DeleteFiles(std::u16string_view FileMask) {
    DeleteFilesEx(FileMask, u"");
}

void TAbArchive::DeleteFilesEx(std::u16string_view FileMask, std::u16string_view ExclusionMask) {
    EnsureValid();
    // Items whose stored name matches FileMask and not ExclusionMask are marked, from the last
    // index to the first.
    walkItemsBackwards(
        [&](const TAbArchiveItem* item) {
            return item->MatchesStoredNameEx(FileMask) && !item->MatchesStoredNameEx(ExclusionMask);
        },
        [this](int32_t index) { DeleteAt(index); });
}

void TAbArchive::DeleteTaggedItems() {
    EnsureValid();
    walkItemsBackwards([](const TAbArchiveItem* item) { return item->Tagged(); },
                       [this](int32_t index) { DeleteAt(index); });
}

// The disk name of aItem is copied onto the stored item only when it is a full path; otherwise
// ResolveDiskFileName works it out from the stored name.
void TAbArchive::Freshen(const TAbArchiveItem* aItem) {
    EnsureValid();
    const int32_t index = FindItem(aItem);
    if (index < 0) return;
    if (ClassifyPath(aItem->DiskFileName()) == pkFullPath) {
        FItemList->Get(index)->SetDiskFileName(aItem->DiskFileName());
    }
    FreshenItemAt(index);
}

// The item is marked only when its disk file differs from the stored date, time or size. An error
// while probing, such as the EFOpenError that DiskFileChanged raises for a file it cannot open,
// goes to reportCaughtFailure as a ptFreshen failure, and the item stays unmarked.
void TAbArchive::FreshenItemAt(int32_t Index) {
    SaveIfPending(FItemList->Get(Index));
    TAbArchiveItem* item = FItemList->Get(Index);
    ResolveDiskFileName(item);
    bool changed = false;
    try {
        changed = DiskFileChanged(item);
    } catch (...) {
        reportCaughtFailure(item, ptFreshen);
    }
    if (!changed) return;
    bool confirm = true;
    ConfirmProcessItem(item, ptFreshen, confirm);
    if (!confirm) return;
    item->SetAction(aaFreshen);
    markDirty();
}

void TAbArchive::FreshenFiles(std::u16string_view FileMask) {
    FreshenFilesEx(FileMask, u"");
}

void TAbArchive::FreshenFilesEx(std::u16string_view FileMask, std::u16string_view ExclusionMask) {
    EnsureValid();
    walkItemsBackwards(
        [&](const TAbArchiveItem* item) {
            return item->MatchesStoredNameEx(FileMask) && !item->MatchesStoredNameEx(ExclusionMask);
        },
        [this](int32_t index) { FreshenItemAt(index); });
}

void TAbArchive::FreshenTaggedItems() {
    EnsureValid();
    walkItemsBackwards([](const TAbArchiveItem* item) { return item->Tagged(); },
                       [this](int32_t index) { FreshenItemAt(index); });
}

// Same steps as Freshen, but ReplaceItemAt marks the item without checking the disk file for
// changes.
void TAbArchive::Replace(const TAbArchiveItem* aItem) {
    EnsureValid();
    const int32_t index = FindItem(aItem);
    if (index < 0) return;
    if (ClassifyPath(aItem->DiskFileName()) == pkFullPath) {
        FItemList->Get(index)->SetDiskFileName(aItem->DiskFileName());
    }
    ReplaceItemAt(index);
}

void TAbArchive::ReplaceItemAt(int32_t Index) {
    SaveIfPending(FItemList->Get(Index));
    TAbArchiveItem* item = FItemList->Get(Index);
    ResolveDiskFileName(item);
    bool confirm = true;
    ConfirmProcessItem(item, ptReplace, confirm);
    if (!confirm) return;
    item->SetAction(aaReplace);
    markDirty();
}

// Cases are tried in order: a recursive search for a bare disk name, then BaseDirectory joined
// with the stored name, then a full disk name kept as is, else the stored name alone. For example,
// with no base directory and a stored "pics\a.jpg", the result outside Windows is "pics/a.jpg".
void TAbArchive::ResolveDiskFileName(TAbArchiveItem* Item) {
    const std::u16string storedAsDisk = nativeSeparators(Item->FileName());
    std::u16string name;
    // The whole tree under BaseDirectory is searched, and the first entry not ending in a
    // separator wins. When nothing is found, name stays empty and the disk name is set empty.
    if (FStoreOptions.Contains(soRecurse) && ClassifyPath(Item->DiskFileName()) == pkBareName) {
        std::vector<std::u16string> found;
        FindMatchingFiles(storedAsDisk, faAnyFile & ~faDirectory, found, true, BaseDirectory());
        const auto file = std::find_if(found.begin(), found.end(), [](const std::u16string& f) {
            return !f.empty() && f.back() != pathSeparator(NativePathStyle);
        });
        if (file != found.end()) name = JoinPath(BaseDirectory(), *file);
    } else if (!BaseDirectory().empty()) {
        name = JoinPath(BaseDirectory(), storedAsDisk);
    } else if (ClassifyPath(Item->DiskFileName()) == pkFullPath) {
        name = Item->DiskFileName();
    } else {
        name = storedAsDisk;
    }
    Item->SetDiskFileName(nativeSeparators(name));
}

// A relative disk name is resolved against BaseDirectory. The file is opened first, so a missing
// or unreadable file raises EFOpenError carrying errno, or ENOENT when errno stayed 0. Attributes
// that cannot be read count as a change.
bool TAbArchive::DiskFileChanged(const TAbArchiveItem* Item) {
    std::u16string path = Item->DiskFileName();
    if (!BaseDirectory().empty() && ClassifyPath(path) != pkFullPath) {
        path = JoinPath(BaseDirectory(), path);
    }
    errno = 0;
    std::ifstream probe(toFsPath(path), std::ios::binary);
    if (!probe.is_open()) throw EFOpenError(path, errno != 0 ? errno : ENOENT);
    TFileAttributeInfo info;
    if (!QueryFileAttributes(path, info)) return true;
    // DOS time has 2-second steps: a file written at 10:15:31 encodes seconds as 15, the same as
    // 10:15:30. A change within one step, with an equal size, is therefore not seen.
    const uint32_t dos = DateTimeToDosDateTime(info.Time);
    return !(static_cast<uint16_t>(dos >> 16) == Item->LastModFileDate() &&
             static_cast<uint16_t>(dos & 0xFFFF) == Item->LastModFileTime() &&
             info.Size == Item->UncompressedSize());
}

void TAbArchive::Move(TAbArchiveItem* aItem, const std::u16string& NewStoredPath) {
    EnsureValid();
    const std::u16string newName = NormalizeStoredName(NewStoredPath);
    // The new name clashes only with another item that is not marked aaDelete, compared by
    // sameTextAscii.
    for (const TAbArchiveItem* other : *FItemList) {
        if (other != aItem && other->Action() != aaDelete &&
            sameTextAscii(other->FileName(), newName)) {
            ReportItemFailure(aItem, ptMove, ecCorvana, kDuplicateName);
            return;
        }
    }
    SaveIfPending(aItem);
    bool confirm = true;
    ConfirmProcessItem(aItem, ptMove, confirm);
    if (!confirm) return;
    const std::u16string oldName = aItem->FileName();
    aItem->SetFileName(newName);
    aItem->SetAction(aaMove);
    // RelinkItem gets both the renamed item and its former name.
    FItemList->RelinkItem(aItem, oldName);
    markDirty();
}

// The order matters: DOS mode first joins a non-rooted name with BaseDirectory and shortens it,
// and only then are separators turned into the stored form and the strip options applied.
std::u16string TAbArchive::NormalizeStoredName(const std::u16string& Value) {
    std::u16string name = Value;
    if (FDOSMode) {
        if (!BaseDirectory().empty() && !isRootedDiskPath(name))
            name = JoinPath(BaseDirectory(), name);
        name = ShortFormPath(name);
    }
    // "/" separates folders on both systems: "/pics/a.jpg" is stored as "pics\a.jpg".
    name = diskToStoredSeparators(name, NativePathStyle);
    if (FStoreOptions.Contains(soStripDrive)) StripDrive(name);
    // Only one leading backslash is removed; with "/pics/a.jpg" turned into "\pics\a.jpg", this
    // gives "pics\a.jpg".
    if (name.starts_with(u'\\')) name.erase(0, 1);
    // Windows style is used because by now the name uses backslashes.
    if (FStoreOptions.Contains(soStripPath)) name = NamePart(name, PathStyle::Windows);
    if (FStoreOptions.Contains(soRemoveDots)) StripLeadingDotDots(name);
    return name;
}
