// The writing side of the cabinet archive: new cabinets built from disk files through the
// compression interface of the cabinet library.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "archive/cab/ab_cab_archive.h"
#include "archive/cab/ab_code_page.h"
#include "archive/cab/ab_fci_fdi.h"
#include "archive/core/ab_date_time.h"
#include "archive/core/ab_exceptions.h"
#include "archive/core/ab_file_system.h"
#include "archive/core/ab_text.h"
#include "archive/core/ab_utils.h"
#include "util/errors.h"
#include "util/random_seed.h"

using namespace pelmora;

namespace {

// Copies text into a fixed narrow field of the cabinet parameters, cut to fit with its zero.
void copyField(char (&field)[CAB_MAX_NAME], const std::string& text) {
    std::size_t n = std::min(text.size(), sizeof field - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// The library reads cb and cbFolderThresh as the largest cabinet and folder it may write, so 0
// is not "no limit" there: the platform's library then finds every cabinet full, writes empty
// ones and refuses the member. Without a limit of ours the largest size the format allows is
// handed over, as is a limit beyond it (its low 32 bits would be some smaller limit).
constexpr uint32_t kLargestCabinet = 0x7FFFFFFF;

uint32_t cabinetSizeLimit(int64_t limit) {
    return limit > 0 && limit < kLargestCabinet ? static_cast<uint32_t>(limit) : kLargestCabinet;
}

uint32_t folderSizeLimit(uint32_t limit) {
    return limit > 0 && limit < kLargestCabinet ? limit : kLargestCabinet;
}

TCOMP compressionCode(TAbCabCompressionType type, uint8_t lzxWindowBits) {
    switch (type) {
        case ctMSZIP:
            return tcompTYPE_MSZIP;
        case ctLZX:
            return static_cast<TCOMP>(tcompTYPE_LZX | (lzxWindowBits << tcompSHIFT_LZX_WINDOW));
        case ctNone:
        default:
            return tcompTYPE_NONE;
    }
}

TFileStream* fileOf(CabHandle handle) {
    return static_cast<TFileStream*>(streamOf(handle));
}

// Answers the library for a file callback: the failure value with *err set when the body
// raised; the exception is raised again once the library has returned.
template <typename T, typename Body>
T answerFileCallback(T failure, int* err, Body&& body) noexcept {
    T result = answerLibrary<T>(failure, std::forward<Body>(body));
    if (result == failure && err) *err = EIO;
    return result;
}

std::u16string systemTempFolder() {
    std::error_code ignored;
    return fromFsPath(std::filesystem::temp_directory_path(ignored));
}

// A number that differs from one archive to the next, within one process and between
// processes: two archives writing at once must not share a temporary file.
uint32_t temporaryNameSalt() {
    static std::atomic<uint32_t> sequence{0};
    auto tick = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    uint64_t value = RandomSeed() ^ tick ^ (static_cast<uint64_t>(sequence.fetch_add(1)) << 48);
    value = (value ^ (value >> 31)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>(value ^ (value >> 29));
}

}  // namespace

// The callbacks handed to the library; the archive arrives as the user pointer.
struct CabWriterCallbacks {
    static TAbCabArchive& archiveOf(void* user) { return *static_cast<TAbCabArchive*>(user); }

    static int CABINET_CC FciFilePlaced(FCICabInfo*, char*, int32_t, CabBool, void*) { return 0; }

    // The library opens two kinds of file by name: the temporary files whose names it had
    // from FciGetTempFile, and the cabinets. A temporary file is made new, never one that
    // is there already (another program's, or a link planted under that name); a cabinet
    // goes into a pending output file that takes the cabinet's name when the set is done.
    static CabHandle CABINET_CC FciCreateFile(char* name, int, int, int* err, void* user) {
        return answerFileCallback<CabHandle>(-1, err, [&]() -> CabHandle {
            TAbCabArchive& archive = archiveOf(user);
            const std::u16string fileName = codepage::narrowToPath(name);
            // A file that cannot be made raises the stream's error, which names the file and
            // gives the system's reason (no such folder, no permission).
            const auto temporary = archive.FTempFiles.find(name);
            if (temporary != archive.FTempFiles.end()) {
                const bool made = std::exchange(temporary->second, true);
                auto* file = new TFileStream(
                    fileName, made ? TFileOpenMode::ReadWrite : TFileOpenMode::CreateNew);
                return handleOf(*file);
            }
            dropPendingCabinet(archive, fileName);
            auto pending = std::make_unique<PendingOutputFile>(fileName);
            TFileStream& stream = pending->Stream();
            archive.FPendingCabinets.push_back(std::move(pending));
            return handleOf(stream);
        });
    }

    // The pending cabinet whose stream this is, or null.
    static PendingOutputFile* pendingCabinetOf(TAbCabArchive& archive, CabHandle h) {
        for (auto& pending : archive.FPendingCabinets) {
            if (handleOf(pending->Stream()) == h) return pending.get();
        }
        return nullptr;
    }

    // Drops the pending cabinet of that name; answers whether there was one.
    static bool dropPendingCabinet(TAbCabArchive& archive, const std::u16string& fileName) {
        auto& pending = archive.FPendingCabinets;
        const auto found = std::find_if(pending.begin(), pending.end(),
                                        [&](const auto& p) { return p->Target() == fileName; });
        if (found == pending.end()) return false;
        (*found)->Discard();
        pending.erase(found);
        return true;
    }

    static uint32_t CABINET_CC FciReadFile(CabHandle h, void* buffer, uint32_t count, int* err,
                                           void*) {
        return answerFileCallback<uint32_t>(static_cast<uint32_t>(-1), err, [&] {
            int32_t n = fileOf(h)->Read(buffer, static_cast<int32_t>(count));
            if (n < 0) throw EAbFCIFileReadError();
            return static_cast<uint32_t>(n);
        });
    }

    static uint32_t CABINET_CC FciWriteFile(CabHandle h, void* buffer, uint32_t count, int* err,
                                            void*) {
        return answerFileCallback<uint32_t>(static_cast<uint32_t>(-1), err, [&] {
            TFileStream* file = fileOf(h);
            int32_t n = file->Write(buffer, static_cast<int32_t>(count));
            // The library knows only that the write failed; the file and the system's reason
            // (a full disk, say) are what the user needs.
            if (n < 0 && file->LastSystemError() != 0) file->RaiseWriteError();
            if (n < 0) throw EAbFCIFileWriteError();
            return static_cast<uint32_t>(n);
        });
    }

    static int CABINET_CC FciCloseFile(CabHandle h, int* err, void* user) {
        return answerFileCallback<int>(-1, err, [&] {
            // A cabinet stays open, waiting to be put in place with the rest of the set.
            if (pendingCabinetOf(archiveOf(user), h)) return 0;
            TFileStream* file = fileOf(h);
            bool closed = file->Close();
            delete file;
            if (!closed) throw EAbFCIFileCloseError();
            return 0;
        });
    }

    static int32_t CABINET_CC FciSeekFile(CabHandle h, int32_t offset, int origin, int* err,
                                          void*) {
        return answerFileCallback<int32_t>(-1, err, [&] {
            int64_t pos = fileOf(h)->Seek(offset, static_cast<TSeekOrigin>(origin & 0xFFFF));
            if (pos < 0) throw EAbFCIFileSeekError();
            return static_cast<int32_t>(pos);
        });
    }

    static int CABINET_CC FciDeleteFile(char* name, int* err, void* user) {
        return answerFileCallback<int>(-1, err, [&] {
            TAbCabArchive& archive = archiveOf(user);
            const std::u16string fileName = codepage::narrowToPath(name);
            // A half-written cabinet was never more than a pending file.
            if (dropPendingCabinet(archive, fileName)) return 1;
            archive.FTempFiles.erase(name);
            std::error_code failure;
            if (!std::filesystem::remove(toFsPath(fileName), failure)) {
                throw EAbFCIFileDeleteError();
            }
            return 1;
        });
    }

    static CabBool CABINET_CC FciGetTempFile(char* buffer, int size, void* user) {
        return answerLibrary<CabBool>(0, [&]() -> CabBool {
            TAbCabArchive& archive = archiveOf(user);
            archive.FTempFileID += 1;
            std::u16string folder =
                archive.TempDirectory().empty() ? systemTempFolder() : archive.TempDirectory();
            std::string narrowFolder = codepage::pathToNarrow(folder).substr(0, 255);
            if (!narrowFolder.empty() && narrowFolder.back() != '/' && narrowFolder.back() != '\\')
                narrowFolder += static_cast<char>(pathSeparator(NativePathStyle));
            // The archive's own salt before the running number: the names of two archives
            // at work at once, in one program or two, never meet.
            char unique[24];
            std::snprintf(unique, sizeof unique, "%08X%X",
                          static_cast<unsigned>(archive.FTempFileSalt),
                          static_cast<unsigned>(archive.FTempFileID) & 0xFFFF);
            std::string name = narrowFolder + "VMS" + unique + ".TMP";
            // The buffer's size is respected: a name that does not fit is refused, not cut.
            if (size <= 0 || name.size() + 1 > static_cast<std::size_t>(size)) return 0;
            archive.FTempFiles[name] = false;
            std::memcpy(buffer, name.c_str(), name.size() + 1);
            return 1;
        });
    }

    static CabBool CABINET_CC FciGetNextCabinet(FCICabInfo* cabInfo, uint32_t, void* user) {
        return answerLibrary<CabBool>(0, [&]() -> CabBool {
            TAbCabArchive& archive = archiveOf(user);
            std::u16string name = codepage::narrowToUtf16(cabInfo->szCab);
            bool abort = false;
            auto number = static_cast<uint16_t>(cabInfo->iCab - 1);
            if (archive.OnRequestImage()) {
                archive.OnRequestImage()(archive, number, name, abort);
            } else {
                IncrementNumberedExtension(name, number);
            }
            if (abort) return 0;
            copyField(cabInfo->szCab, codepage::utf16ToNarrow(name));
            return 1;
        });
    }

    static CabHandle CABINET_CC FciGetOpenInfo(char* name, unsigned short* date,
                                               unsigned short* time, unsigned short* attribs,
                                               int* err, void* user) {
        return answerFileCallback<CabHandle>(-1, err, [&]() -> CabHandle {
            TAbCabArchive& archive = archiveOf(user);
            // The source name travels through the library as UTF-8 of the disk file name.
            std::u16string fileName = codepage::utf8ToUtf16(name);
            std::unique_ptr<TFileStream> file;
            try {
                file = std::make_unique<TFileStream>(fileName, TFileOpenMode::ReadShareDenyNone);
            } catch (const EStreamError&) {
                throw EAbFCIFileOpenError();
            }
            TFileAttributeInfo info;
            if (!QueryFileAttributes(fileName, info)) throw EAbFileNotFound();
            uint16_t attributes = archive.FMemberAttributes
                                      ? *archive.FMemberAttributes
                                      : static_cast<uint16_t>(info.Attr & 0xFFFF);
            uint32_t stamp = DateTimeToDosDateTime(info.Time);
            *date = static_cast<unsigned short>(stamp >> 16);
            *time = static_cast<unsigned short>(stamp & 0xFFFF);
            archive.FItemProgress = 0;
            TAbCabItem* item = archive.FItemInProgress;
            item->SetUncompressedSize(info.Size);
            const std::string& raw = item->RawFileName();
            if (std::any_of(raw.begin(), raw.end(), [](char c) { return (c & 0x80) != 0; }))
                attributes |= CAB_ATTRIB_NAME_IS_UTF;
            *attribs = attributes;
            return handleOf(*file.release());
        });
    }

    static int32_t CABINET_CC FciStatus(unsigned int type, uint32_t, uint32_t cb2, void* user) {
        return answerLibrary<int32_t>(-1, [&]() -> int32_t {
            TAbCabArchive& archive = archiveOf(user);
            switch (type) {
                case statusFile: {
                    if (!archive.OnArchiveItemProgress()) return 0;
                    archive.FItemProgress += cb2;
                    bool abort = false;
                    TAbCabItem* item = archive.FItemInProgress;
                    archive.OnArchiveItemProgress()(
                        archive, item, Percentage(archive.FItemProgress, item->UncompressedSize()),
                        abort);
                    return abort ? -1 : 0;
                }
                case statusFolder:
                    archive.FCabSize += static_cast<int32_t>(cb2);
                    return 0;
                case statusCabinet:
                    archive.NotifySave();
                    archive.FCabSize = static_cast<int32_t>(cb2);
                    return static_cast<int32_t>(cb2);
                default:
                    return 0;
            }
        });
    }
};

void TAbCabArchive::CreateWriteContext() {
    // A name or folder cut to fit the library's fields would put the cabinet somewhere else.
    if (FCabName.size() > CAB_MAX_NAME - 1 || FCabPath.size() > CAB_MAX_NAME - 1) {
        throw EFCreateError(FArchiveName,
                            u"The cabinet library takes at most 255 bytes of folder and of name");
    }
    FTempFileSalt = temporaryNameSalt();
    FFCICabInfo = FCICabInfo{};
    FFCICabInfo.cb = cabinetSizeLimit(SpanningThreshold());
    FFCICabInfo.cbFolderThresh = folderSizeLimit(FFolderThreshold);
    FFCICabInfo.iCab = 1;
    FFCICabInfo.iDisk = 0;
    FFCICabInfo.fFailOnIncompressible = 0;
    FFCICabInfo.setID = FSetID;
    copyField(FFCICabInfo.szDisk, "");
    copyField(FFCICabInfo.szCab, FCabName);
    copyField(FFCICabInfo.szCabPath, FCabPath);
    using C = CabWriterCallbacks;
    FFCIContext =
        pelmora::FCICreate(&FErrors, C::FciFilePlaced, CabAlloc, CabFree, C::FciCreateFile,
                           C::FciReadFile, C::FciWriteFile, C::FciCloseFile, C::FciSeekFile,
                           C::FciDeleteFile, C::FciGetTempFile, &FFCICabInfo, this);
    // A missing context is an error even when the library left no error behind.
    if (!FFCIContext) {
        CloseCabinetContexts();
        throw EAbFCICreateError();
    }
}

bool TAbCabArchive::closeWriteContext(FCIContext context, bool discard) {
    using C = CabWriterCallbacks;
    struct EndOnExit {
        TAbCabArchive& archive;
        FCIContext context;
        ~EndOnExit() {
            try {
                pelmora::FCIDestroy(context);
            } catch (...) {
                // Destruction frees only memory and temporary files.
            }
            // What was not put in place is dropped: nothing half-made takes a cabinet's name.
            archive.FPendingCabinets.clear();
            archive.FTempFiles.clear();
        }
    } end{*this, context};
    if (discard) return false;
    if (!pelmora::FCIFlushCabinet(context, 0, C::FciGetNextCabinet, C::FciStatus)) return false;
    for (auto& pending : FPendingCabinets) pending->Commit();
    return true;
}

void TAbCabArchive::FinishCabinet() {
    if (!FFCIContext) return;
    FCIContext context = std::exchange(FFCIContext, nullptr);
    if (!closeWriteContext(context, false)) throw EAbFCIFlushCabinetError();
}

void TAbCabArchive::DiscardCabinet() noexcept {
    if (!FFCIContext) return;
    FCIContext context = std::exchange(FFCIContext, nullptr);
    try {
        closeWriteContext(context, true);
    } catch (...) {
        // Dropping writes nothing that could fail to be written.
    }
}

void TAbCabArchive::SetLZXWindowBits(uint8_t Value) {
    if (Value < 15 || Value > 21)
        throw EArgumentError(u"The LZX window must be 2^15 to 2^21 bytes");
    FLZXWindowBits = Value;
}

void TAbCabArchive::Add(std::unique_ptr<TAbArchiveItem> aItem) {
    EnsureValid();
    auto* item = dynamic_cast<TAbCabItem*>(aItem.get());
    if (FMode != 1 || !item) {
        ReportItemFailure(aItem.get(), ptAdd, ecCabError, 0);
        return;
    }
    if (ItemList().IsActiveDupe(aItem->FileName())) {
        ReportItemFailure(aItem.get(), ptAdd, ecCorvana, 7);
        return;
    }
    bool confirm = true;
    ConfirmProcessItem(aItem.get(), ptAdd, confirm);
    if (!confirm) return;
    FItemInProgress = item;
    item->SetAction(aaAdd);
    item->SetRawFileName(utf16ToUtf8(item->FileName()));
    std::string source = utf16ToUtf8(item->DiskFileName());
    std::string stored = item->RawFileName();
    using C = CabWriterCallbacks;
    bool added = pelmora::FCIAddFile(FFCIContext, source.data(), stored.data(), 0,
                                     C::FciGetNextCabinet, C::FciStatus, C::FciGetOpenInfo,
                                     compressionCode(FCompressionType, FLZXWindowBits)) != 0;
    if (!added) {
        FItemInProgress = nullptr;
        throw EAbFCIAddFileError();
    }
    ItemList().Add(aItem.release());
    SetIsDirty(true);
}

std::unique_ptr<TAbArchiveItem> TAbCabArchive::NewItem(const std::u16string& FileSpec) {
    auto item = std::make_unique<TAbCabItem>();
    item->SetCompressedSize(0);
    // A relative name is one found under the base directory by the adding operations.
    std::u16string path = FileSpec;
    if (!BaseDirectory().empty() && ClassifyPath(FileSpec) != pkFullPath)
        path = JoinPath(BaseDirectory(), FileSpec);
    std::error_code ignored;
    item->SetDiskFileName(fromFsPath(std::filesystem::absolute(toFsPath(path), ignored)));
    item->SetFileName(NormalizeStoredName(FileSpec));
    return item;
}

void TAbCabArchive::NewCabinet() {
    using C = CabWriterCallbacks;
    if (!pelmora::FCIFlushCabinet(FFCIContext, 1, C::FciGetNextCabinet, C::FciStatus))
        throw EAbFCIFlushCabinetError();
}

void TAbCabArchive::NewFolder() {
    using C = CabWriterCallbacks;
    if (!pelmora::FCIFlushFolder(FFCIContext, C::FciGetNextCabinet, C::FciStatus))
        throw EAbFCIFlushFolderError();
}

void TAbCabArchive::SetSetID(uint16_t Value) {
    FSetID = Value;
    FFCICabInfo.setID = Value;
}

void TAbCabArchive::SetFolderThreshold(uint32_t Value) {
    FFolderThreshold = Value;
    FFCICabInfo.cbFolderThresh = folderSizeLimit(Value);
}

void TAbCabArchive::WriteSpanningThreshold(int64_t Value) {
    TAbArchive::WriteSpanningThreshold(Value > 0 ? Value : 0);
    FFCICabInfo.cb = cabinetSizeLimit(Value);
}
