#include "archive/cab/ab_cab_archive.h"

#include <algorithm>
#include <set>
#include <utility>

#include "archive/cab/ab_code_page.h"
#include "archive/cab/ab_fci_fdi.h"
#include "archive/core/ab_exceptions.h"
#include "archive/core/ab_messages.h"
#include "archive/core/ab_utils.h"

using namespace pelmora;

namespace {

constexpr uint16_t kNameIsUtf8 = CAB_ATTRIB_NAME_IS_UTF;

// Clears a per-pass field on every way out of the pass.
template <typename T>
struct ResetOnExit {
    T& field;
    T value;
    ~ResetOnExit() { field = std::move(value); }
};

// The next cabinet of a set cannot be read: the error names it and says why.
EAbCabException unusableNextCabinet(const std::string& narrowName, const std::u16string& reason) {
    return EAbCabException(u"The next cabinet \"" + codepage::narrowToUtf16(narrowName) +
                           u"\" cannot be used: " + reason);
}

// Hands a member's bytes on to the caller's stream and counts them: only a member that arrived
// whole is reported as read.
class CountingStream : public TStream {
public:
    explicit CountingStream(TStream& target) : FTarget(target) {}
    int32_t Read(void*, int32_t) override { return -1; }
    int32_t Write(const void* buffer, int32_t count) override {
        const int32_t written = FTarget.Write(buffer, count);
        if (written > 0) FCount += written;
        return written;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return -1; }
    int32_t LastSystemError() const override { return FTarget.LastSystemError(); }
    int64_t Count() const { return FCount; }

private:
    TStream& FTarget;
    int64_t FCount = 0;
};

// Raises an event of an extraction's walk from inside a library call: what it raises ends the
// whole extraction, which `failed` tells once the library has returned.
template <typename Step>
auto raiseWalkEvent(bool& failed, Step&& step) {
    try {
        return step();
    } catch (...) {
        failed = true;
        throw;
    }
}

}  // namespace

struct TAbCabArchive::ReadingPass {
    const TAbCabOfferEvent& offer;
    const TAbCabMemberReadEvent& read;
    int32_t offered = 0;  // members the library has offered so far, partial ones included
    int32_t taken = -1;   // the member being decoded
    std::unique_ptr<CountingStream> output;
    bool stopped = false;
};

TAbCabArchive::TAbCabArchive(const std::u16string& FileName, uint16_t Mode) : TAbArchive() {
    // No stream is opened: the library opens the cabinet itself, by folder and name.
    FMode = (Mode & 0xFF00) == 0xFF00 ? 1 : (Mode & 1);
    FArchiveName = FileName;
    FCabName = codepage::pathToNarrow(NamePart(FileName, NativePathStyle));
    FCabPath = codepage::pathToNarrow(DirectoryPart(FileName, NativePathStyle));
    WriteSpanningThreshold(0);
    FFolderThreshold = 0;
    FItemInProgress = nullptr;
    FItemProgress = 0;
}

TAbCabArchive::~TAbCabArchive() {
    try {
        CloseCabinetContexts();
    } catch (...) {
        // A destructor cannot raise; a progress handler that raises here is not heard.
    }
}

void TAbCabArchive::CreateFromStream(TStream*, const std::u16string&) {
    throw EAbCabException(std::u16string(AbCabNoStreamCreateS));
}

TAbCabItem* TAbCabArchive::GetItem(int32_t ItemIndex) const {
    return static_cast<TAbCabItem*>(ItemList().Get(ItemIndex));
}

void TAbCabArchive::PutItem(int32_t Index, TAbCabItem* Value) {
    ItemList().Put(Index, Value);
}

void TAbCabArchive::ReadDirectory() {
    if (FMode != 0) {
        CreateWriteContext();
        return;
    }
    FDecompression = takeDecompressionContext(FCabPath + FCabName);
    FFDIContext = FDecompression->Handle();
    if (!FFDIContext) {
        FErrors = FDecompression->Errors();
        FDecompression.reset();
        throw EAbFDICreateError();
    }
    ScanCabinet();
}

void TAbCabArchive::ScanCabinet() {
    {
        TFileStream stream(FArchiveName, TFileOpenMode::ReadShareDenyNone);
        // The file listed now is the one every later pass must find under this name.
        const TFileIdentity file =
            FCabinetFiles.Check(cabinetFileName(FCabPath + FCabName), stream);
        bool isCabinet;
        try {
            // A detection that has just checked this very file answered for it already.
            isCabinet = recallVerifiedCabinet(file, FFDICabInfo) ||
                        pelmora::FDIIsCabinet(FFDIContext, handleOf(stream), &FFDICabInfo) != 0;
        } catch (...) {
            CloseCabinetContexts();
            throw;
        }
        if (!isCabinet) {
            CloseCabinetContexts();
            throw EAbInvalidCabFile();
        }
        FPlaces = readMemberPlaces(stream);
    }
    FCabSize = FFDICabInfo.cbCabinet;
    FFolderCount = FFDICabInfo.cFolders;
    FFileCount = FFDICabInfo.cFiles;
    FCurrentCab = FFDICabInfo.iCabinet;
    FHasPrev = FFDICabInfo.hasprev != 0;
    FHasNext = FFDICabInfo.hasnext != 0;

    bool listed;
    try {
        CabinetFilesScope scope(FCabinetFiles);
        listed = pelmora::FDICopy(FFDIContext, FCabName.data(), FCabPath.data(), 0, FdiListNotify,
                                  nullptr, this) != 0;
        if (listed) ListFollowingCabinets();
    } catch (...) {
        CloseCabinetContexts();
        throw;
    }
    if (!listed) {
        CloseCabinetContexts();
        throw EAbFDICopyError();
    }
    MatchPlacesToItems();
    bool abort = false;
    ReportArchiveProgress(100, abort);
}

void TAbCabArchive::ListFollowingCabinets() {
    std::set<std::u16string> seen{cabinetFileName(FCabPath + FCabName)};
    std::u16string next = FNextCabinet;
    // The members of the cabinets read so far stay listed when a later one cannot be used:
    // the set is listed up to there, and the break is kept for the caller to report, since
    // the members of that cabinet and of the ones after it cannot even be named.
    auto stopAt = [this](const std::string& name, const std::u16string& reason) {
        FSetBreak = unusableNextCabinet(name, reason).Message();
    };
    while (!next.empty()) {
        FollowedCabinet cabinet;
        cabinet.name = codepage::utf16ToNarrow(next);
        cabinet.number = static_cast<uint16_t>(FCurrentCab + seen.size());
        // A set that leads back into itself is as broken as one that leads elsewhere.
        if (!seen.insert(cabinetFileName(FCabPath + cabinet.name)).second)
            return stopAt(cabinet.name, FdiErrorMessage(FDIERROR_WRONG_CABINET));
        FFollowing = &cabinet;
        ResetOnExit<FollowedCabinet*> stopFollowing{FFollowing, nullptr};
        FCabinetFiles.SetLastOpenFailure(u"");
        bool listed;
        try {
            listed = pelmora::FDICopy(FFDIContext, cabinet.name.data(), FCabPath.data(), 0,
                                      FdiListNotify, nullptr, this) != 0;
        } catch (const EAbCabinetChanged&) {
            throw;
        } catch (const EGeneralError& error) {
            return stopAt(cabinet.name, error.Message());
        }
        if (cabinet.wrongCabinet)
            return stopAt(cabinet.name, FdiErrorMessage(FDIERROR_WRONG_CABINET));
        if (!listed) {
            std::u16string reason = FCabinetFiles.LastOpenFailure();
            return stopAt(cabinet.name,
                          reason.empty() ? FdiErrorMessage(fdiErrors().ErrorCode) : reason);
        }
        for (auto& item : cabinet.items) ItemList().Add(item.release());
        next = cabinet.next;
    }
}

const CabErrorRecord& TAbCabArchive::fdiErrors() const {
    return FDecompression ? FDecompression->Errors() : FErrors;
}

void TAbCabArchive::CloseCabinetContexts() {
    FFDIContext = nullptr;
    if (FDecompression) {
        FErrors = FDecompression->Errors();
        // A context that read this cabinet alone serves the thread's next pack; one that
        // followed a set is not kept.
        if (FCabinetFiles.Count() <= 1 && !FHasPrev && !FHasNext)
            keepDecompressionContext(std::move(FDecompression), FCabPath + FCabName);
        FDecompression.reset();
    }
    if (FFCIContext) {
        FCIContext context = std::exchange(FFCIContext, nullptr);
        closeWriteContext(context, false);
    }
    bool abort = false;
    ReportArchiveProgress(0, abort);
}

CabHandle CABINET_CC TAbCabArchive::FdiListNotify(FDINotificationType type,
                                                  FDINotification* record) {
    return answerLibrary<CabHandle>(
        -1, [&] { return static_cast<TAbCabArchive*>(record->pv)->listNotify(type, *record); });
}

CabHandle TAbCabArchive::listNotify(FDINotificationType type, const FDINotification& record) {
    if (FFollowing) return listFollowingNotify(type, record);
    switch (type) {
        case fdintCABINET_INFO:
            FSetID = record.setID;
            FCurrentCab = record.iCabinet;
            FNextCabinet = codepage::narrowToUtf16(record.psz1 ? record.psz1 : "");
            FNextDisk = codepage::narrowToUtf16(record.psz2 ? record.psz2 : "");
            return 0;
        case fdintPARTIAL_FILE:
        case fdintCOPY_FILE:
            ItemList().Add(newItem(record, type == fdintPARTIAL_FILE).release());
            return 0;  // skip: listing decompresses nothing
        default:
            return 0;
    }
}

CabHandle TAbCabArchive::listFollowingNotify(FDINotificationType type,
                                             const FDINotification& record) {
    switch (type) {
        case fdintCABINET_INFO:
            if (record.setID != FSetID || record.iCabinet != FFollowing->number) {
                FFollowing->wrongCabinet = true;
                return -1;
            }
            FFollowing->next = codepage::narrowToUtf16(record.psz1 ? record.psz1 : "");
            return 0;
        case fdintCOPY_FILE: {
            // A member continued from the cabinet before is listed there already.
            auto item = newItem(record, false);
            item->SetCabinetName(FFollowing->name);
            FFollowing->items.push_back(std::move(item));
            return 0;
        }
        default:
            return 0;
    }
}

std::unique_ptr<TAbCabItem> TAbCabArchive::newItem(const FDINotification& record, bool partial) {
    auto item = std::make_unique<TAbCabItem>();
    std::string raw = record.psz1 ? record.psz1 : "";
    item->SetRawFileName(raw);
    item->SetFileName((record.attribs & kNameIsUtf8) ? codepage::utf8ToUtf16(raw)
                                                     : codepage::narrowToUtf16(raw));
    item->SetUncompressedSize(static_cast<int64_t>(record.cb));
    item->SetLastModFileDate(record.date);
    item->SetLastModFileTime(record.time);
    item->SetExternalFileAttributes(record.attribs);
    item->SetIsEncrypted(false);
    item->SetPartialFile(partial);
    return item;
}

void TAbCabArchive::ExtractItemToFile(int32_t Index, const std::u16string& UseName) {
    FItemInProgress = GetItem(Index);
    ResetOnExit<std::u16string> clearName{FIIPName, u""};
    FIIPName = UseName;
    ExtractItem(Index);
}

void TAbCabArchive::ExtractItemToStream(int32_t Index, TStream& Stream) {
    FItemInProgress = GetItem(Index);
    ResetOnExit<TStream*> clearStream{FItemStream, nullptr};
    FItemStream = &Stream;
    ExtractItem(Index);
}

void TAbCabArchive::MatchPlacesToItems() {
    std::size_t count = FPlaces.size();
    bool matches = count <= static_cast<std::size_t>(Count());
    for (std::size_t i = 0; matches && i < count; ++i) {
        const TAbCabItem* item = GetItem(static_cast<int32_t>(i));
        matches = item->CabinetName().empty() && !item->PartialFile() &&
                  item->RawFileName() == FPlaces[i].RawName &&
                  static_cast<uint32_t>(item->UncompressedSize()) == FPlaces[i].Size;
    }
    if (!matches) FPlaces.clear();
}

void TAbCabArchive::ExtractItem(int32_t Index) {
    if (FSpool.Holds(Index)) {
        ServeFromSpool(Index);
        return;
    }
    SpoolMembersOnTheWayTo(Index);
    RunExtractionPass(Index);
}

void TAbCabArchive::ServeFromSpool(int32_t Index) {
    if (FIIPName.empty()) {
        FSpool.MoveTo(Index, *FItemStream);
        return;
    }
    PendingOutputFile output(FIIPName);
    FSpool.MoveTo(Index, output.Stream());
    output.Commit(FItemInProgress->LastModFileDate(), FItemInProgress->LastModFileTime(),
                  static_cast<uint16_t>(FItemInProgress->ExternalFileAttributes()));
}

void TAbCabArchive::SpoolMembersOnTheWayTo(int32_t Index) {
    // Beyond this much, members are decoded again rather than kept: the spool is bounded.
    constexpr int64_t kSpoolLimit = int64_t{1} << 30;
    if (!FFDIContext || static_cast<std::size_t>(Index) >= FPlaces.size()) return;
    const TMemberPlace& wanted = FPlaces[static_cast<std::size_t>(Index)];
    if (wanted.Folder >= kFirstContinuedFolder) return;
    // The pass continues where the library stands, or starts the folder again.
    bool continues = FDecodedFolder == wanted.Folder && wanted.Offset >= FDecodedTo;
    uint32_t from = continues ? FDecodedTo : 0;
    std::vector<int32_t> onTheWay;
    for (std::size_t j = static_cast<std::size_t>(Index) + 1; j < FPlaces.size(); ++j) {
        const TMemberPlace& place = FPlaces[j];
        auto index = static_cast<int32_t>(j);
        if (place.Folder == wanted.Folder && place.Offset >= from && place.Offset < wanted.Offset &&
            !FSpool.Holds(index) && !GetItem(index)->PartialFile())
            onTheWay.push_back(index);
    }
    std::sort(onTheWay.begin(), onTheWay.end(), [this](int32_t a, int32_t b) {
        return FPlaces[static_cast<std::size_t>(a)].Offset <
               FPlaces[static_cast<std::size_t>(b)].Offset;
    });
    for (int32_t index : onTheWay) {
        if (FSpool.KeptBytes() + FPlaces[static_cast<std::size_t>(index)].Size > kSpoolLimit)
            return;
        if (!SpoolMember(index)) return;
    }
}

bool TAbCabArchive::SpoolMember(int32_t Index) {
    ResetOnExit<int32_t> endSpooling{FSpoolIndex, -1};
    bool complete = false;
    try {
        FSpoolStream = &FSpool.Begin(Index);
        FSpoolIndex = Index;
        FSpoolComplete = false;
        FOffered = 0;
        CabinetFilesScope scope(FCabinetFiles);
        complete = pelmora::FDICopy(FFDIContext, FCabName.data(), FCabPath.data(), 0,
                                    FdiExtractNotify, nullptr, this) != 0 &&
                   FSpoolComplete;
    } catch (...) {
        // Keeping a member ahead of time only saves work: whatever went wrong is met again,
        // and reported, when the member's own pass runs.
        complete = false;
    }
    FSpool.End(complete);
    NoteDecodedUpTo(Index, complete);
    return complete;
}

void TAbCabArchive::NoteDecodedUpTo(int32_t Index, bool passed) {
    FDecodedFolder = -1;
    if (!passed || static_cast<std::size_t>(Index) >= FPlaces.size()) return;
    const TMemberPlace& place = FPlaces[static_cast<std::size_t>(Index)];
    if (place.Folder >= kFirstContinuedFolder) return;
    FDecodedFolder = place.Folder;
    FDecodedTo = place.Offset + place.Size;
}

void TAbCabArchive::RunExtractionPass(int32_t Index) {
    // A member the pass did not finish is never put in place: its temporary file goes.
    struct DiscardUnfinished {
        std::unique_ptr<PendingOutputFile>& output;
        ~DiscardUnfinished() { output.reset(); }
    } discard{FOutput};
    if (!FFDIContext) {
        // Opened for writing, or its directory could not be read: nothing to extract from.
        ReportItemFailure(FItemInProgress, ptExtract, ecCabError, fdiErrors().ErrorCode);
        return;
    }
    // A member that starts in a later cabinet of the set is read from there.
    std::string cabinet =
        FItemInProgress->CabinetName().empty() ? FCabName : FItemInProgress->CabinetName();
    CabinetFilesScope scope(FCabinetFiles);
    FCabinetFiles.SetLastOpenFailure(u"");
    FOffered = 0;
    FDecodedFolder = -1;  // unknown until the pass has ended well
    bool copied = pelmora::FDICopy(FFDIContext, cabinet.data(), FCabPath.data(), 0,
                                   FdiExtractNotify, nullptr, this) != 0;
    NoteDecodedUpTo(Index, copied);
    if (!copied) ReportItemFailure(FItemInProgress, ptExtract, ecCabError, fdiErrors().ErrorCode);
}

struct TAbCabArchive::BulkPass {
    explicit BulkPass(const TAbItemSelection& selection) : selected(selection) {}
    const TAbItemSelection& selected;
    int32_t end = 0;                         // the opened cabinet's items are [0, end)
    int32_t next = 0;                        // the first item not looked at yet
    int32_t offered = 0;                     // members offered in this pass, partial ones included
    int32_t writing = -1;                    // the item whose member the library is writing
    std::unique_ptr<CountingStream> output;  // counts what reaches FOutput
    bool stopped = false;                    // ended on purpose: the items left go one by one
    bool walkFailed = false;                 // an event raised, which ends the extraction
};

bool TAbCabArchive::readsInOnePass(const TAbItemSelection& selected) const {
    if (!FFDIContext || !FSpool.Empty()) return false;
    // A save on the way (an item with a pending action) could change the list under the pass.
    for (const TAbArchiveItem* item : ItemList()) {
        if (item->Action() != aaNone) return false;
    }
    // Without the places the library alone knows where each member lies; the member-by-member
    // way could keep nothing ahead either.
    if (FPlaces.empty()) return true;
    // The selected members must come in the order of their data, each folder in one run: a
    // pass decodes each folder once then. Members listed against that order go one by one,
    // keeping what is decoded ahead of its turn instead of decoding their folder again.
    std::vector<bool> left(FFolderCount, false);
    int32_t folder = -1;
    uint32_t offset = 0;
    for (std::size_t i = 0; i < FPlaces.size(); ++i) {
        const TMemberPlace& place = FPlaces[i];
        const TAbCabItem* item = GetItem(static_cast<int32_t>(i));
        if (place.Folder >= kFirstContinuedFolder || item->PartialFile() || !selected(item))
            continue;
        if (place.Folder != folder) {
            if (place.Folder >= left.size() || left[place.Folder]) return false;
            if (folder >= 0) left[static_cast<std::size_t>(folder)] = true;
            folder = place.Folder;
        } else if (place.Offset < offset) {
            return false;
        }
        offset = place.Offset;
    }
    return true;
}

void TAbCabArchive::ExtractSelectedItems(const TAbItemSelection& Selected) {
    if (!readsInOnePass(Selected)) {
        TAbArchive::ExtractSelectedItems(Selected);
        return;
    }
    const int32_t total = Count();
    BulkPass pass(Selected);
    // The opened cabinet's members come first, those of the set's later cabinets after them.
    while (pass.end < total && GetItem(pass.end)->CabinetName().empty()) ++pass.end;
    while (pass.next < pass.end) {
        if (pass.stopped) {
            extractOneByOne(pass, pass.end, false);
        } else {
            runBulkPass(pass);
        }
    }
    extractOneByOne(pass, total, false);
    ReportWalkEnd(total);
}

void TAbCabArchive::extractOneByOne(BulkPass& pass, int32_t end, bool stopAfterSelected) {
    while (pass.next < end) {
        const int32_t index = pass.next++;
        const bool selected = pass.selected(GetItem(index));
        if (selected) ExtractAt(index, std::u16string());
        ReportItemLookedAt(index);
        if (selected && stopAfterSelected) return;
    }
}

void TAbCabArchive::runBulkPass(BulkPass& pass) {
    pass.offered = 0;
    pass.writing = -1;
    pass.stopped = false;
    pass.walkFailed = false;
    FBulk = &pass;
    ResetOnExit<BulkPass*> endPass{FBulk, nullptr};
    // A member the pass did not finish is never put in place: its temporary file goes.
    struct DiscardUnfinished {
        BulkPass& pass;
        std::unique_ptr<PendingOutputFile>& output;
        ~DiscardUnfinished() {
            pass.output.reset();
            output.reset();
        }
    } discard{pass, FOutput};
    CabinetFilesScope scope(FCabinetFiles);
    FCabinetFiles.SetLastOpenFailure(u"");
    FDecodedFolder = -1;  // where the library stands is not followed through such a pass
    bool copied = false;
    std::exception_ptr failure;
    try {
        copied = pelmora::FDICopy(FFDIContext, FCabName.data(), FCabPath.data(), 0, FdiBulkNotify,
                                  nullptr, this) != 0;
    } catch (...) {
        if (pass.walkFailed) throw;
        failure = std::current_exception();
    }
    const int32_t member = std::exchange(pass.writing, -1);
    pass.output.reset();
    FOutput.reset();
    if (copied || pass.stopped) {
        // A library that offered fewer members than it listed leaves the rest to go one by one.
        if (pass.next < pass.end) pass.stopped = true;
        return;
    }
    if (member >= 0) {
        // The member in hand failed, reported as its own pass reports it; the next pass goes
        // on after it.
        TAbCabItem* item = GetItem(member);
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (...) {
                ReportCaughtItemFailure(item);
            }
        } else {
            ReportItemFailure(item, ptExtract, ecCabError, fdiErrors().ErrorCode);
        }
        ReportItemLookedAt(member);
        pass.next = member + 1;
        return;
    }
    // The pass failed outside any member: the cabinet could not be opened or read again. The
    // next selected item goes alone, as ExtractAt takes it, meets the same and reports it.
    extractOneByOne(pass, pass.end, true);
}

CabHandle CABINET_CC TAbCabArchive::FdiBulkNotify(FDINotificationType type,
                                                  FDINotification* record) {
    return answerLibrary<CabHandle>(
        -1, [&] { return static_cast<TAbCabArchive*>(record->pv)->bulkNotify(type, *record); });
}

CabHandle TAbCabArchive::bulkNotify(FDINotificationType type, const FDINotification& record) {
    BulkPass& pass = *FBulk;
    switch (type) {
        case fdintPARTIAL_FILE:
        case fdintCOPY_FILE: {
            const int32_t index = pass.offered++;
            if (index < pass.next) return 0;  // looked at in an earlier pass
            // The members of the set's later cabinets (a library may run on into them), or an
            // offer that does not match the listing: the items left go one by one.
            const bool partial = type == fdintPARTIAL_FILE;
            if (index >= pass.end || index != pass.next || !record.psz1 ||
                GetItem(index)->RawFileName() != record.psz1 ||
                GetItem(index)->PartialFile() != partial) {
                pass.stopped = true;
                return -1;
            }
            return offerToBulk(pass, index, partial);
        }
        case fdintCLOSE_FILE_INFO:
            return finishBulkMember(pass, record);
        case fdintNEXT_CABINET:
            return nextCabinetAnswer(record);
        default:
            return 0;
    }
}

CabHandle TAbCabArchive::offerToBulk(BulkPass& pass, int32_t index, bool partial) {
    TAbCabItem* item = GetItem(index);
    std::u16string name;
    const bool taken = pass.selected(item) && raiseWalkEvent(pass.walkFailed, [&] {
                           return BeginItemExtraction(index, std::u16string(), name);
                       });
    if (taken) {
        FCurrentItem = item;
        FItemInProgress = item;
    }
    // A member that began in an earlier cabinet is not here to write: nothing is, as its own
    // pass finds.
    if (taken && !partial) {
        try {
            FOutput = std::make_unique<PendingOutputFile>(name);
            pass.output = std::make_unique<CountingStream>(FOutput->Stream());
            pass.writing = index;
            return handleOf(*pass.output);
        } catch (...) {
            FOutput.reset();
            raiseWalkEvent(pass.walkFailed, [&] { ReportCaughtItemFailure(item); });
        }
    }
    raiseWalkEvent(pass.walkFailed, [&] { ReportItemLookedAt(index); });
    pass.next = index + 1;
    return 0;
}

CabHandle TAbCabArchive::finishBulkMember(BulkPass& pass, const FDINotification& record) {
    const int32_t index = pass.writing;
    if (index < 0 || !FOutput || !pass.output) return 0;
    TAbCabItem* item = GetItem(index);
    // Some FDI implementations announce the end of a member whose data failed half way: only
    // all of its bytes make it complete. Otherwise the pass fails with the member in hand,
    // which is reported, and its output dropped.
    const bool whole = pass.output->Count() == item->UncompressedSize();
    pass.output.reset();
    if (!whole) {
        FOutput.reset();
        return 0;
    }
    pass.writing = -1;
    try {
        FOutput->Commit(record.date, record.time, record.attribs);
        FOutput.reset();
    } catch (...) {
        FOutput.reset();
        raiseWalkEvent(pass.walkFailed, [&] { ReportCaughtItemFailure(item); });
    }
    raiseWalkEvent(pass.walkFailed, [&] { ReportItemLookedAt(index); });
    pass.next = index + 1;
    return 1;
}

CabHandle CABINET_CC TAbCabArchive::FdiExtractNotify(FDINotificationType type,
                                                     FDINotification* record) {
    return answerLibrary<CabHandle>(
        -1, [&] { return static_cast<TAbCabArchive*>(record->pv)->extractNotify(type, *record); });
}

CabHandle TAbCabArchive::extractNotify(FDINotificationType type, const FDINotification& record) {
    switch (type) {
        case fdintPARTIAL_FILE:
            ++FOffered;
            return 0;
        case fdintCOPY_FILE: {
            int32_t offered = FOffered++;
            if (FSpoolIndex >= 0) {
                // Counted and named alike, or nothing is kept.
                bool wanted = offered == FSpoolIndex && record.psz1 &&
                              GetItem(FSpoolIndex)->RawFileName() == record.psz1;
                return wanted ? handleOf(*FSpoolStream) : 0;
            }
            if (!record.psz1 || FItemInProgress->RawFileName() != record.psz1) return 0;
            if (FIIPName.empty()) return handleOf(*FItemStream);
            // A second member of the same name replaces the first one's output.
            FOutput = std::make_unique<PendingOutputFile>(FIIPName);
            return handleOf(FOutput->Stream());
        }
        case fdintCLOSE_FILE_INFO:
            // Some FDI implementations announce the end of a member whose data failed half
            // way: only all of its bytes make it complete. Otherwise the copy is aborted, so
            // that the member is reported, and the partial output dropped.
            if (FSpoolIndex >= 0) {
                FSpoolComplete =
                    FSpool.CurrentSize() == FItemList->Get(FSpoolIndex)->UncompressedSize();
                return FSpoolComplete ? 1 : 0;
            }
            if (!FIIPName.empty() && FOutput) {
                if (FOutput->Stream().Size() != FItemInProgress->UncompressedSize()) {
                    FOutput.reset();
                    return 0;
                }
                FOutput->Commit(record.date, record.time, record.attribs);
                FOutput.reset();
            }
            return 1;
        case fdintNEXT_CABINET:
            return nextCabinetAnswer(record);
        default:
            return 0;
    }
}

CabHandle TAbCabArchive::nextCabinetAnswer(const FDINotification& record) {
    // The next cabinet is looked for beside this one; nobody is asked for another.
    if (record.fdie == FDIERROR_NONE) return 0;
    std::u16string reason = FCabinetFiles.LastOpenFailure();
    throw unusableNextCabinet(record.psz1 ? record.psz1 : "",
                              reason.empty() ? FdiErrorMessage(record.fdie) : reason);
}

void TAbCabArchive::ReadMembers(const TAbCabOfferEvent& offer, const TAbCabMemberReadEvent& read) {
    if (!FFDIContext) throw EAbFDICopyError();  // not loaded, or opened for writing
    ReadingPass pass{offer, read, 0, -1, nullptr, false};
    FReading = &pass;
    ResetOnExit<ReadingPass*> endPass{FReading, nullptr};
    CabinetFilesScope scope(FCabinetFiles);
    FCabinetFiles.SetLastOpenFailure(u"");
    FDecodedFolder = -1;  // where the library stands is not followed through such a pass
    const bool copied = pelmora::FDICopy(FFDIContext, FCabName.data(), FCabPath.data(), 0,
                                         FdiReadNotify, nullptr, this) != 0;
    if (copied || pass.stopped) return;
    const std::u16string reason = FCabinetFiles.LastOpenFailure();
    throw EAbCabException(reason.empty() ? FdiErrorMessage(fdiErrors().ErrorCode) : reason);
}

CabHandle CABINET_CC TAbCabArchive::FdiReadNotify(FDINotificationType type,
                                                  FDINotification* record) {
    return answerLibrary<CabHandle>(
        -1, [&] { return static_cast<TAbCabArchive*>(record->pv)->readNotify(type, *record); });
}

CabHandle TAbCabArchive::readNotify(FDINotificationType type, const FDINotification& record) {
    ReadingPass& pass = *FReading;
    // A stop asked for at the end of a member is answered at the library's next question:
    // some libraries do not end the pass on an answer to the end of a member, and nothing of
    // the next member is decoded before it is offered.
    if (pass.stopped && type != fdintCLOSE_FILE_INFO) return -1;
    switch (type) {
        case fdintPARTIAL_FILE:
            ++pass.offered;
            return 0;
        case fdintCOPY_FILE: {
            // The listing offered the same members in the same order: counted and named alike.
            const int32_t index = pass.offered++;
            if (index >= Count() || !record.psz1 || GetItem(index)->RawFileName() != record.psz1)
                return 0;
            bool stop = false;
            TStream* target = pass.offer(index, *GetItem(index), stop);
            if (stop) {
                pass.stopped = true;
                return -1;
            }
            if (!target) return 0;
            pass.taken = index;
            pass.output = std::make_unique<CountingStream>(*target);
            return handleOf(*pass.output);
        }
        case fdintCLOSE_FILE_INFO: {
            // A library may announce the end of a member whose data failed half way: only all
            // of its bytes make it read; anything less fails the pass.
            const bool whole =
                pass.output && pass.output->Count() == GetItem(pass.taken)->UncompressedSize();
            pass.output.reset();
            if (!whole) return 0;
            bool stop = false;
            pass.read(pass.taken, *GetItem(pass.taken), stop);
            pass.stopped = stop;
            return 1;
        }
        case fdintNEXT_CABINET:
            return nextCabinetAnswer(record);
        default:
            return 0;
    }
}

int64_t TAbCabArchive::DecodedBytesUpTo(int32_t Index) const {
    if (Index < 0 || Index >= Count()) return -1;
    const TAbCabItem* item = GetItem(Index);
    if (item->PartialFile() || !item->CabinetName().empty()) return -1;
    if (static_cast<std::size_t>(Index) < FPlaces.size()) {
        const TMemberPlace& place = FPlaces[static_cast<std::size_t>(Index)];
        if (place.Folder >= kFirstContinuedFolder) return -1;
        return int64_t{place.Offset} + place.Size;
    }
    // Without the file table's places, all the members of the cabinet bound it.
    int64_t total = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const TAbCabItem* other = GetItem(i);
        if (!other->PartialFile() && other->CabinetName().empty())
            total += static_cast<uint32_t>(other->UncompressedSize());
    }
    return total;
}
