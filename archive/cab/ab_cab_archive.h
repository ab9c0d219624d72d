// The cabinet archive: lists and extracts the members of a cabinet file, and builds new
// cabinets, through the cabinet library. It parses nothing itself: a check pass and a listing
// pass of the library yield the cabinet's facts and members (those of the set's later cabinets
// too). A bulk extraction reads the members it takes in one pass of the library; a member
// extracted alone is one complete pass over the cabinet where it starts, unless it was decoded
// ahead of its turn and kept (members listed against the order of their data).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/cab/ab_fci_fdi.h"
#include "archive/cab/ab_member_places.h"
#include "archive/cab/ab_member_spool.h"
#include "archive/cab/ab_output_file.h"
#include "archive/core/ab_archive.h"
#include "archive/core/ab_archive_item.h"
#include "archive/core/ab_stream.h"
#include "cabinet/include/cabinet.h"

enum TAbCabCompressionType : uint8_t { ctNone, ctMSZIP, ctLZX };

// One member. Its stored name is kept twice: the cabinet's own bytes, which extraction
// matches on, and decoded into FileName.
class TAbCabItem : public TAbArchiveItem {
public:
    bool PartialFile() const { return FPartialFile; }
    void SetPartialFile(bool value) { FPartialFile = value; }
    const std::string& RawFileName() const { return FRawFileName; }
    void SetRawFileName(const std::string& value) { FRawFileName = value; }
    // The narrow name of the later cabinet of the set in which the member starts; empty for
    // a member of the opened cabinet itself.
    const std::string& CabinetName() const { return FCabinetName; }
    void SetCabinetName(const std::string& value) { FCabinetName = value; }

protected:
    bool FPartialFile = false;  // began in an earlier cabinet of the set
    std::string FRawFileName;   // the stored name, byte for byte
    std::string FCabinetName;
};

// A reading pass (TAbCabArchive::ReadMembers) offers each member of the opened cabinet in
// stored order, Index being its place in the item list. The handler answers the stream to
// decode the member into, or null to skip it (nothing is decoded for a member skipped); it sets
// Stop to end the pass at once, before this member.
using TAbCabOfferEvent = std::function<TStream*(int32_t Index, TAbCabItem& Item, bool& Stop)>;
// A member the offer handler took was decoded whole into its stream; Stop ends the pass after
// it, so that nothing stored later is decoded.
using TAbCabMemberReadEvent = std::function<void(int32_t Index, TAbCabItem& Item, bool& Stop)>;

class TAbCabArchive : public TAbArchive {
public:
    // Mode: all bits of 0xFF00 set creates a new cabinet (write); otherwise bit 0 selects
    // writing. Does not touch the file.
    TAbCabArchive(const std::u16string& FileName, uint16_t Mode);
    ~TAbCabArchive() override;

    // A cabinet archive works on a named file only: always raises EAbCabException.
    [[noreturn]] static void CreateFromStream(TStream* aStream, const std::u16string& aArchiveName);

    TAbCabItem* GetItem(int32_t ItemIndex) const;
    void PutItem(int32_t Index, TAbCabItem* Value);
    TAbCabItem* operator[](int32_t Index) const { return GetItem(Index); }

    int32_t CabSize() const { return FCabSize; }
    uint16_t CurrentCab() const { return FCurrentCab; }
    uint16_t FolderCount() const { return FFolderCount; }
    bool HasPrev() const { return FHasPrev; }
    bool HasNext() const { return FHasNext; }
    uint16_t SetID() const { return FSetID; }
    void SetSetID(uint16_t Value);
    TAbCabCompressionType CompressionType() const { return FCompressionType; }
    void SetCompressionType(TAbCabCompressionType Value) { FCompressionType = Value; }
    // The LZX window of ctLZX as a power of two: 15 to 21, 18 unless set. Another value
    // raises EArgumentError and keeps the old one.
    uint8_t LZXWindowBits() const { return FLZXWindowBits; }
    void SetLZXWindowBits(uint8_t Value);
    // When set, every member added from then on is stored with these attribute bits in place
    // of its disk file's (the UTF-8 name flag still follows the name): a cabinet made for
    // another system need not carry this one's read-only or hidden marks.
    const std::optional<uint16_t>& MemberAttributes() const { return FMemberAttributes; }
    void SetMemberAttributes(std::optional<uint16_t> Value) { FMemberAttributes = Value; }
    uint32_t FolderThreshold() const { return FFolderThreshold; }
    void SetFolderThreshold(uint32_t Value);
    uint32_t ItemProgress() const { return FItemProgress; }
    // Why the set could not be listed to its end: the error that names the first later
    // cabinet that is missing or cannot be used, and why; empty when the whole set was
    // listed. The members of the cabinets before it are listed and can be extracted, except
    // one that runs on into it, whose extraction fails naming it.
    const std::u16string& SetBreak() const { return FSetBreak; }
    void SetItemProgress(uint32_t Value) { FItemProgress = Value; }

    // Writing: add a member (the archive takes the item over in every case), close the
    // current cabinet and go on in a new one, close the current folder.
    //
    // Each cabinet is written into a temporary file beside its name (one without a name
    // where the system offers it) and takes its name only once the whole set is complete, so
    // that an older file of that name is replaced by a complete cabinet or not at all.
    void Add(std::unique_ptr<TAbArchiveItem> aItem) override;
    void NewCabinet();
    void NewFolder();
    // Writes out the last cabinet and puts every cabinet of the set in place. Raises when
    // that fails (the system's reason where it gave one, else EAbFCIFlushCabinetError);
    // nothing is put in place then. Ends writing either way: nothing can be added after it.
    void FinishCabinet();
    // Ends writing without writing anything out: the cabinets not yet in place are dropped
    // and nothing on disk changes. Destroying an archive that is still writing finishes its
    // cabinet instead, and drops it quietly when that fails.
    void DiscardCabinet() noexcept;

    // One pass of the library over the opened cabinet in which the caller picks the members to
    // read, by their listing, and ends the pass once it has what it needs: the way to read a
    // pack's theme file, or its theme and one picture, without decoding the members stored
    // after them and without a temporary file. Needs a completed Load. Raises the library's
    // reason (EAbCabException) when the pass fails, also for a member taken that did not
    // arrive whole; a handler's exception ends the pass and leaves here unchanged. A pass
    // that the handlers stop is a success. Members of the set's later cabinets are offered
    // only when the pass runs on into them.
    void ReadMembers(const TAbCabOfferEvent& offer, const TAbCabMemberReadEvent& read);

    // How many decoded bytes the library goes through, at most, to deliver member Index when it
    // starts on its folder: where the member ends in its folder's data. -1 for a member that
    // cannot be had from this cabinet alone (continued from or into another cabinet of the
    // set, or listed in a later one). A caller that bounds the work of a pass reads it first.
    int64_t DecodedBytesUpTo(int32_t Index) const;

    // A new member for a disk file: its absolute path (a relative one taken under the base
    // directory) and its stored name after the store options.
    std::unique_ptr<TAbArchiveItem> NewItem(const std::u16string& FileSpec) override;

protected:
    // A bulk extraction reads the selected members in one pass of the library over the
    // cabinet, in stored order, raising each item's events as the library offers its member:
    // the members of the pack are offered, and the directory read, once instead of once per
    // member. Members listed against the order of their data, and those that start in later
    // cabinets of a set, go member by member as ExtractAt takes them.
    void ExtractSelectedItems(const TAbItemSelection& Selected) override;
    void ExtractItemToFile(int32_t Index, const std::u16string& UseName) override;
    void ExtractItemToStream(int32_t Index, TStream& Stream) override;
    void ReadDirectory() override;
    void WriteArchive() override {}
    void VerifyItem(int32_t) override {}
    void WriteSpanningThreshold(int64_t Value) override;

private:
    void ScanCabinet();
    // Lists the members that start in the later cabinets of the set, following the chain of
    // next-cabinet names from the opened one, so that extracting the first cabinet of a set
    // reaches every member. A next cabinet that cannot be read, belongs to another set, or
    // stands at another place in the set (or was seen before) ends the listing there, with
    // SetBreak naming it.
    void ListFollowingCabinets();
    void CloseCabinetContexts();
    // The error record of the decompression side.
    const CabErrorRecord& fdiErrors() const;
    void CreateWriteContext();
    // One FDICopy pass that extracts FItemInProgress (item Index); reports a failed pass.
    void RunExtractionPass(int32_t Index);
    // Extracts item Index into FIIPName or FItemStream: from the spool when it was decoded
    // ahead of its turn, otherwise by a pass, before which the members still to come that the
    // pass would decode on its way are kept in the spool.
    void ExtractItem(int32_t Index);
    void ServeFromSpool(int32_t Index);
    void SpoolMembersOnTheWayTo(int32_t Index);
    // One pass that writes member Index (and nothing else) into the spool; false when it
    // failed, which leaves the member to its own pass.
    bool SpoolMember(int32_t Index);
    // Where the library stands in its folder after a pass that ended with member Index.
    void NoteDecodedUpTo(int32_t Index, bool passed);
    // Keeps FPlaces only when it matches the listed members one for one.
    void MatchPlacesToItems();

    // A bulk extraction in one pass: whether it suits the selection, one pass from the first
    // item not looked at yet, and items taken one by one where a pass cannot go on.
    struct BulkPass;
    bool readsInOnePass(const TAbItemSelection& selected) const;
    void runBulkPass(BulkPass& pass);
    void extractOneByOne(BulkPass& pass, int32_t end, bool stopAfterSelected);
    static CabHandle CABINET_CC FdiBulkNotify(FDINotificationType type, FDINotification* record);
    CabHandle bulkNotify(FDINotificationType type, const FDINotification& record);
    CabHandle offerToBulk(BulkPass& pass, int32_t index, bool partial);
    CabHandle finishBulkMember(BulkPass& pass, const FDINotification& record);

    static CabHandle CABINET_CC FdiListNotify(FDINotificationType type, FDINotification* record);
    static CabHandle CABINET_CC FdiExtractNotify(FDINotificationType type, FDINotification* record);
    CabHandle listNotify(FDINotificationType type, const FDINotification& record);
    CabHandle listFollowingNotify(FDINotificationType type, const FDINotification& record);
    static std::unique_ptr<TAbCabItem> newItem(const FDINotification& record, bool partial);
    CabHandle extractNotify(FDINotificationType type, const FDINotification& record);
    // Answers a next-cabinet notification of an extracting or reading pass.
    CabHandle nextCabinetAnswer(const FDINotification& record);
    static CabHandle CABINET_CC FdiReadNotify(FDINotificationType type, FDINotification* record);
    CabHandle readNotify(FDINotificationType type, const FDINotification& record);

    // Flushes the last cabinet (unless discarding), destroys the compression context, and
    // puts the cabinets in place when the flush succeeded or drops them when it did not or
    // when discarding. Answers whether the cabinets were put in place.
    bool closeWriteContext(FCIContext context, bool discard);

    // Writing-side callbacks (the archive arrives as the user pointer).
    friend struct CabWriterCallbacks;

    std::string FCabName;  // narrow file-name part of ArchiveName
    std::string FCabPath;  // narrow folder part with its final separator, or empty
    FCICabInfo FFCICabInfo{};
    FCIContext FFCIContext = nullptr;
    FDIContext FFDIContext = nullptr;  // FDecompression's, while it is open for reading
    std::unique_ptr<pelmora::TDecompressionContext> FDecompression;
    FDICabInfo FFDICabInfo{};
    // The library's error record: the writing side's, and the decompression side's once its
    // context is closed (until then the context's own, fdiErrors()).
    CabErrorRecord FErrors{};
    TAbCabItem* FItemInProgress = nullptr;  // not owned
    TStream* FItemStream = nullptr;         // not owned
    std::u16string FIIPName;
    std::unique_ptr<pelmora::PendingOutputFile> FOutput;  // the member being written to FIIPName
    uint32_t FItemProgress = 0;
    std::u16string FNextCabinet;
    std::u16string FNextDisk;
    int32_t FTempFileID = 0;
    uint16_t FCurrentCab = 0;
    int32_t FCabSize = 0;
    TAbCabCompressionType FCompressionType = ctNone;
    uint8_t FLZXWindowBits = 18;
    std::optional<uint16_t> FMemberAttributes;
    // The cabinets written so far, each waiting beside its name until the set is complete.
    std::vector<std::unique_ptr<pelmora::PendingOutputFile>> FPendingCabinets;
    // The temporary file names handed to the library, each with whether it was made yet.
    std::map<std::string, bool> FTempFiles;
    uint32_t FTempFileSalt = 0;  // keeps this archive's temporary names apart from others'
    uint16_t FFileCount = 0;
    uint32_t FFolderThreshold = 0;
    uint16_t FFolderCount = 0;
    bool FHasPrev = false;
    bool FHasNext = false;
    uint16_t FSetID = 0;
    std::u16string FSetBreak;

    pelmora::TCabinetFiles FCabinetFiles;  // every cabinet read, as first opened
    // While a later cabinet of the set is listed: its narrow name, its members, and the name
    // of the cabinet after it.
    struct FollowedCabinet {
        std::string name;
        uint16_t number = 0;  // its expected place in the set
        std::vector<std::unique_ptr<TAbCabItem>> items;
        std::u16string next;
        bool wrongCabinet = false;
    };
    FollowedCabinet* FFollowing = nullptr;

    // While ReadMembers runs: its handlers, the member being decoded and the stream that
    // counts its bytes, and whether a handler ended the pass.
    struct ReadingPass;
    ReadingPass* FReading = nullptr;
    // While a bulk extraction's pass runs.
    BulkPass* FBulk = nullptr;

    // The places of the opened cabinet's members in their folders, index for index with the
    // item list; empty when the file table could not be matched to the listing.
    std::vector<pelmora::TMemberPlace> FPlaces;
    pelmora::TMemberSpool FSpool;
    // How far the library has decoded which folder, as far as the archive can tell; -1: unknown.
    int32_t FDecodedFolder = -1;
    uint32_t FDecodedTo = 0;
    // During a pass: members offered so far; the member being spooled (-1: none), where it
    // goes, and whether it was written to its end.
    int32_t FOffered = 0;
    int32_t FSpoolIndex = -1;
    TStream* FSpoolStream = nullptr;
    bool FSpoolComplete = false;
};
