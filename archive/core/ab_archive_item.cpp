/*
 * Implements the member record's date, path and mask helpers, and the item list with its name
 * index. In owning mode each item records its list index and hash bucket. Add, Delete, Put and
 * RelinkItem keep those fields, the bucket chains and, once the list holds more than 64 items, the
 * per-bucket arrays of hashes in step. Lookups fold ASCII case and, in owning mode, take the most
 * recently linked item of a name first; otherwise they take the first in list order. Steps that
 * can fail run before the list is changed, so a failure leaves it as it was and frees the item it
 * was handed.
 */
#include "archive/core/ab_archive_item.h"

#include <algorithm>

#include "archive/core/ab_text.h"
#include "archive/core/ab_utils.h"
#include "util/errors.h"

namespace {

std::u16string withBackslashes(std::u16string_view text) {
    std::u16string fixed(text);
    FixSlashes(fixed);
    return fixed;
}

}  // namespace

std::u16string TAbArchiveItem::DiskPath() const {
    return DirectoryPart(FDiskFileName, NativePathStyle);
}

TAbDateTime TAbArchiveItem::LastModTimeAsDateTime() const {
    return DosDateTimeToDateTime(LastModFileDate(), LastModFileTime());
}

void TAbArchiveItem::SetLastModTimeAsDateTime(const TAbDateTime& value) {
    const uint32_t dos = DateTimeToDosDateTime(value);
    // The packed DOS value holds the time in its low 16 bits and the date in its high 16:
    // 0x5A2B6C3D gives time 0x6C3D and date 0x5A2B.
    SetLastModFileTime(static_cast<uint16_t>(dos & 0xFFFF));
    SetLastModFileDate(static_cast<uint16_t>(dos >> 16));
}

bool TAbArchiveItem::MatchesStoredName(std::u16string_view FileMask) const {
    std::u16string drive, dir, name;
    // The drive part of the mask is dropped; only its folder and name parts are matched.
    SplitFileName(withBackslashes(FileMask), drive, dir, name);
    std::u16string stored = withBackslashes(FileName());
    // A folder item's stored name may end in a separator; dropping one lets the mask a\b match the
    // folder a\b\.
    if (IsDirectory() && !stored.empty() && stored.back() == u'\\') stored.pop_back();
    return MatchFileName(stored, dir + name);
}

bool TAbArchiveItem::MatchesStoredNameEx(std::u16string_view FileMask) const {
    return anyMaskPiece(FileMask,
                        [this](std::u16string_view mask) { return MatchesStoredName(mask); });
}

bool TAbArchiveItem::MatchesDiskName(std::u16string_view FileMask) const {
    return MatchFileName(withBackslashes(DiskFileName()), withBackslashes(FileMask));
}

bool TAbArchiveListEnumerator::MoveNext() {
    // FIndex starts at -1, so a list of 3 yields indexes 0, 1 and 2 and then false; an empty list
    // gives false at once.
    if (FIndex >= FList->Count() - 1) return false;
    ++FIndex;
    return true;
}

TAbArchiveItem* TAbArchiveListEnumerator::GetCurrent() const {
    return FList->Get(FIndex);
}

TAbArchiveList::TAbArchiveList(bool AOwnsItems) : FOwnsItems(AOwnsItems) {}

TAbArchiveList::~TAbArchiveList() {
    Clear();
}

int32_t TAbArchiveList::BucketOf(std::u16string_view Name) {
    return static_cast<int32_t>(nameHash(Name) % kBucketCount);
}

uint32_t TAbArchiveList::nameHash(std::u16string_view Name) {
    uint32_t h = 0;
    for (const char16_t c : Name) {
        // Each code unit is uppercased before mixing, so names differing in case hash alike. Bits
        // reaching the top nibble are folded into bits 4 to 7 and then cleared, keeping h below
        // 2^28. For example, "ab" gives 65, then 65*16+66 = 1106, which falls in bucket 1106 %
        // 1021 = 85.
        h = (h << 4) + unicodeUpper(c);
        const uint32_t g = h & 0xF0000000u;
        if (g != 0) h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

void TAbArchiveList::checkIndex(int32_t Index) const {
    if (Index < 0 || Index >= Count()) throw EArgumentOutOfRange();
}

bool TAbArchiveList::holds(const TAbArchiveItem* item) const {
    // The item's recorded index must point back at the item itself, which rejects an item never
    // added (index -1) or one held by another list.
    return item != nullptr && item->FListIndex >= 0 && item->FListIndex < Count() &&
           FList[static_cast<size_t>(item->FListIndex)] == item;
}

void TAbArchiveList::link(TAbArchiveItem* item) {
    const uint32_t hash = nameHash(item->FileName());
    const auto bucket = static_cast<size_t>(hash % kBucketCount);
    // The one step that can fail comes first, so a failure leaves the item unlinked.
    if (FBucketItems) (*FBucketItems)[bucket].push_back({hash, item});
    // New items go to the head of the chain, so a chain runs newest first.
    item->NextItem = HashTable[bucket];
    item->FBucket = static_cast<int32_t>(bucket);
    HashTable[bucket] = item;
}

void TAbArchiveList::unlink(TAbArchiveItem* item) {
    // An item never linked, or already unlinked, has bucket -1 and is left as it is.
    if (item->FBucket < 0) return;
    const auto bucket = static_cast<size_t>(item->FBucket);
    TAbArchiveItem** slot = &HashTable[bucket];
    while (*slot != nullptr && *slot != item) slot = &(*slot)->NextItem;
    if (*slot == item) *slot = item->NextItem;
    if (FBucketItems) {
        std::vector<HashedItem>& items = (*FBucketItems)[bucket];
        for (auto at = items.begin(); at != items.end(); ++at) {
            if (at->item == item) {
                items.erase(at);
                break;
            }
        }
    }
    item->NextItem = nullptr;
    item->FBucket = -1;
}

int32_t TAbArchiveList::Add(TAbArchiveItem* aItem) {
    try {
        FList.push_back(aItem);
    } catch (...) {
        if (FOwnsItems) delete aItem;
        throw;
    }
    const int32_t index = Count() - 1;
    // Only an owning list records the index and links the item; a non-owning list keeps its hash
    // empty.
    if (FOwnsItems) {
        aItem->FListIndex = index;
        try {
            // A list grown long gets its side index before the item joins it, so that a
            // failure to make it fails this Add like any other and leaves the list as it was.
            if (!FBucketItems && Count() > kLongestUnindexed) indexBuckets();
            // The side index is made when the 65th item is added: it covers the 64 items already
            // linked, and link then appends the 65th to it.
            link(aItem);
        } catch (...) {
            // The item was already appended, so it is taken off again before being freed.
            FList.pop_back();
            delete aItem;
            throw;
        }
    }
    return index;
}

void TAbArchiveList::indexBuckets() {
    // The index is built aside and installed only at the end, so a failed allocation leaves the
    // list unindexed.
    auto index = std::make_unique<std::array<std::vector<HashedItem>, kBucketCount>>();
    for (size_t bucket = 0; bucket < HashTable.size(); ++bucket) {
        std::vector<HashedItem>& items = (*index)[bucket];
        for (TAbArchiveItem* item = HashTable[bucket]; item != nullptr; item = item->NextItem)
            items.push_back({nameHash(item->FileName()), item});
        // A chain runs newest first; reversing it gives link order, which link's push_back keeps
        // for later items.
        std::reverse(items.begin(), items.end());
    }
    FBucketItems = std::move(index);
}

void TAbArchiveList::Clear() {
    std::vector<TAbArchiveItem*> items;
    // The items are taken out first, so the list is already empty while they are destroyed.
    items.swap(FList);
    HashTable.fill(nullptr);
    FBucketItems.reset();
    if (FOwnsItems) {
        for (TAbArchiveItem* item : items) delete item;
    }
}

void TAbArchiveList::Delete(int32_t Index) {
    checkIndex(Index);
    TAbArchiveItem* item = FList[static_cast<size_t>(Index)];
    FList.erase(FList.begin() + Index);
    if (FOwnsItems) {
        unlink(item);
        delete item;
        // Later items are renumbered so that each FListIndex keeps matching its position, which
        // Find and holds rely on.
        for (size_t i = static_cast<size_t>(Index); i < FList.size(); ++i) {
            FList[i]->FListIndex = static_cast<int32_t>(i);
        }
    }
}

TAbArchiveItem* TAbArchiveList::Get(int32_t Index) const {
    checkIndex(Index);
    return FList[static_cast<size_t>(Index)];
}

void TAbArchiveList::Put(int32_t Index, TAbArchiveItem* Item) {
    checkIndex(Index);
    TAbArchiveItem* old = FList[static_cast<size_t>(Index)];
    // Without this check, putting an item back where it already is would free it.
    if (old == Item) return;
    if (FOwnsItems) {
        try {
            link(Item);  // first: when it fails, the list is as it was
        } catch (...) {
            delete Item;
            throw;
        }
        Item->FListIndex = Index;
        unlink(old);
        delete old;
    }
    FList[static_cast<size_t>(Index)] = Item;
}

template <typename Accept>
const TAbArchiveItem* TAbArchiveList::findItem(std::u16string_view FN, Accept accept) const {
    // A short owning list walks the chain, newest first.
    if (FOwnsItems && !FBucketItems) {
        for (const TAbArchiveItem* item = HashTable[static_cast<size_t>(BucketOf(FN))];
             item != nullptr; item = item->NextItem) {
            if (sameTextAscii(item->FileName(), FN) && accept(item)) return item;
        }
        return nullptr;
    }
    if (FOwnsItems) {
        // Names equal under the ASCII folding have equal hashes, so comparing the hashes kept
        // beside the bucket's items rejects most of them without reading a name. Newest
        // first, as the chain runs.
        const uint32_t hash = nameHash(FN);
        const std::vector<HashedItem>& items = (*FBucketItems)[hash % kBucketCount];
        for (auto at = items.rbegin(); at != items.rend(); ++at) {
            if (at->hash == hash && sameTextAscii(at->item->FileName(), FN) && accept(at->item)) {
                return at->item;
            }
        }
        return nullptr;
    }
    // A non-owning list has no hash, so it scans in list order.
    for (const TAbArchiveItem* item : FList) {
        if (sameTextAscii(item->FileName(), FN) && accept(item)) return item;
    }
    return nullptr;
}

int32_t TAbArchiveList::Find(std::u16string_view FN) const {
    if (!FOwnsItems) {
        for (size_t i = 0; i < FList.size(); ++i) {
            if (sameTextAscii(FList[i]->FileName(), FN)) return static_cast<int32_t>(i);
        }
        return -1;
    }
    const TAbArchiveItem* found = findItem(FN, [](const TAbArchiveItem*) { return true; });
    // In owning mode the answer is the item's recorded index, found with no scan.
    return found == nullptr ? -1 : found->FListIndex;
}

bool TAbArchiveList::IsActiveDupe(std::u16string_view FN) const {
    // An item pending deletion is passed over, and the search goes on to older items of the same
    // name.
    return findItem(FN, [](const TAbArchiveItem* item) { return item->Action() != aaDelete; }) !=
           nullptr;
}

void TAbArchiveList::RelinkItem(TAbArchiveItem* Item, std::u16string_view /*OldName*/) {
    // The item remembers the bucket it was linked into, so the old name is not needed to
    // find it; an item of another list is left alone.
    if (!FOwnsItems || !holds(Item)) return;
    // Linking again puts the item at the head of its new chain, so Find treats it as the newest
    // item of its name.
    unlink(Item);
    link(Item);
}
