// The archive errors: one class per condition, each with a fixed code and message, and the
// classification of any caught error for the per-item failure event.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "util/errors.h"

// Every failure the archive code detects by itself. ErrorCode is 0 for an EAbException
// raised with a message of the caller's choosing.
class EAbException : public EGeneralError {
public:
    explicit EAbException(std::u16string message);
    int32_t ErrorCode = 0;

protected:
    EAbException(std::u16string message, int32_t errorCode);
};

// Cabinet conditions.
class EAbCabException : public EAbException {
public:
    using EAbException::EAbException;
};

// Tar conditions.
class EAbTarException : public EAbException {
public:
    using EAbException::EAbException;
};

// Every condition the archive code names: class, parent, code and message, in one list. Each
// becomes a class below whose constructor fixes its code and message, and ArchiveErrorMessage
// reads the same list, so that a code that arrives alone says what its class would. Of the
// later ones: EAbUnsafeStoredName is a stored name that would put its member outside the base
// directory (a rooted name, a drive or UNC prefix, a "." or ".." element); EAbLinkInStoredPath
// one whose folders below the base directory pass through a symbolic link, so the member would
// land wherever the link points; EAbCabinetChanged a cabinet opened again during a run that is
// no longer the file the run began with, so its members would not be the ones listed;
// EAbNoZlib and EAbNoBzip2 a gzip or bzip2 file met where the library that reads it cannot be
// loaded (outside Windows they are loaded by these names at first use).
#define PELMORA_AB_CONDITIONS(X)                                                                 \
    X(EAbUserAbort, EAbException, 9, u"Process aborted by user")                                 \
    X(EAbArchiveBusy, EAbException, 10, u"Archive is busy - cannot process new requests")        \
    X(EAbNoSuchDirectory, EAbException, 15, u"Directory does not exist")                         \
    X(EAbFileNotFound, EAbException, 21, u"File not found")                                      \
    X(EAbNoArchive, EAbException, 23, u"Archive does not exist - Filename is blank")             \
    X(EAbSpanningNotSupported, EAbException, 29, u"Spanning not supported by this Archive type") \
    X(EAbNoCabinetDll, EAbCabException, 50, u"Cannot load cabinet.dll")                          \
    X(EAbFCIFileOpenError, EAbCabException, 51, u"FCI cannot open file")                         \
    X(EAbFCIFileReadError, EAbCabException, 52, u"FCI cannot read file")                         \
    X(EAbFCIFileWriteError, EAbCabException, 53, u"FCI cannot write file")                       \
    X(EAbFCIFileCloseError, EAbCabException, 54, u"FCI close file error")                        \
    X(EAbFCIFileSeekError, EAbCabException, 55, u"FCI file seek error")                          \
    X(EAbFCIFileDeleteError, EAbCabException, 56, u"FCI file delete error")                      \
    X(EAbFCIAddFileError, EAbCabException, 57, u"FCI cannot add file")                           \
    X(EAbFCICreateError, EAbCabException, 58, u"FCI cannot create context")                      \
    X(EAbFCIFlushCabinetError, EAbCabException, 59, u"FCI cannot flush cabinet")                 \
    X(EAbFCIFlushFolderError, EAbCabException, 60, u"FCI cannot flush folder")                   \
    X(EAbFDICopyError, EAbCabException, 61, u"FDI cannot enumerate files")                       \
    X(EAbFDICreateError, EAbCabException, 62, u"FDI cannot create context")                      \
    X(EAbInvalidCabFile, EAbCabException, 64, u"Invalid file - not a cabinet file")              \
    X(EAbTarBadFileName, EAbTarException, 221, u"File name too long")                            \
    X(EAbTarBadLinkName, EAbTarException, 222, u"Symbolic link path too long")                   \
    X(EAbTarBadOp, EAbTarException, 223, u"Unsupported Operation")                               \
    X(EAbUnsafeStoredName, EAbException, 300, u"Stored name leads outside the base directory")   \
    X(EAbLinkInStoredPath, EAbException, 301, u"Stored name passes through a symbolic link")     \
    X(EAbCabinetChanged, EAbCabException, 302, u"The cabinet file changed during extraction")    \
    X(EAbNoZlib, EAbException, 303, u"Cannot load zlib (libz.so.1)")                             \
    X(EAbNoBzip2, EAbException, 304, u"Cannot load bzip2 (libbz2.so.1.0 or libbz2.so.1)")

// One concrete condition: parameterless constructor, fixed message and code.
#define PELMORA_AB_DECLARE_CONDITION(Name, Parent, Code, Message) \
    class Name : public Parent {                                  \
    public:                                                       \
        Name();                                                   \
    };
PELMORA_AB_CONDITIONS(PELMORA_AB_DECLARE_CONDITION)
#undef PELMORA_AB_DECLARE_CONDITION

// "Process aborted by user" from a format engine's progress report. Deliberately not an
// EAbException: it classifies as ecOther.
class EAbAbortProgress : public EGeneralError {
public:
    EAbAbortProgress();
};

// The members chosen for extraction declare more bytes than the target's file system has
// free: the extraction is refused before anything is written. The figures are in MB of
// 1,048,576 bytes, the need rounded up and the free space down.
class EAbNotEnoughSpace : public EAbException {
public:
    EAbNotEnoughSpace(int64_t neededBytes, int64_t freeBytes);
};

// The kind of a failure reported per item.
enum TAbErrorClass : uint8_t {
    ecCorvana,
    ecInOutError,
    ecFilerError,
    ecFileCreateError,
    ecFileOpenError,
    ecCabError,
    ecOther
};

struct TAbErrorClassification {
    TAbErrorClass ErrorClass = ecOther;
    int32_t ErrorCode = 0;
    bool operator==(const TAbErrorClassification&) const = default;
};

// Classifies a caught error: archive errors by their code, operating-system errors by their
// error number, the stream failures by kind, anything else as (ecOther, 0).
TAbErrorClassification ConvertException(const std::exception& E);
// The same for whatever was caught, including objects that are not std::exception.
TAbErrorClassification ConvertException(std::exception_ptr E);

// The message of the archive condition with this code; empty for a code no condition has.
std::u16string_view ArchiveErrorMessage(int32_t ErrorCode);

// An English sentence for an error code of the cabinet library's decompression side (FDI) and
// of its compression side (FCI); unknown codes are named with their number.
std::u16string FdiErrorMessage(int32_t ErrorCode);
std::u16string FciErrorMessage(int32_t ErrorCode);

// What a per-item failure reported as (ErrorClass, ErrorCode) means, in words a user reads.
std::u16string ItemFailureMessage(TAbErrorClass ErrorClass, int32_t ErrorCode);
// The same for a failure reported while its error is being handled (the archive reports an
// item failure from inside its handler, so std::current_exception() is at hand): that error's
// own message, which names the file and keeps the system's reason, when there is one.
std::u16string ItemFailureMessage(TAbErrorClass ErrorClass, int32_t ErrorCode,
                                  const std::exception_ptr& Live);
