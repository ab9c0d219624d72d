// The library's entry points as the contract tests call them, forwarded to the library the
// program itself binds at run time: the platform's cabinet.dll, or the one that
// PELMORA_CABINET_LIBRARY names. The same cases so run against a library we did not write.
#include "archive/cab/ab_fci_fdi.h"

extern "C" {

FDIContext CABINET_CC FDICreate(FdiAllocFn alloc, FdiFreeFn free, FdiOpenFn open, FdiReadFn read,
                                FdiWriteFn write, FdiCloseFn close, FdiSeekFn seek, int cpuType,
                                CabErrorRecord* error) {
    return pelmora::FDICreate(alloc, free, open, read, write, close, seek, cpuType, error);
}

CabBool CABINET_CC FDIIsCabinet(FDIContext context, CabHandle handle, FDICabInfo* info) {
    return pelmora::FDIIsCabinet(context, handle, info);
}

CabBool CABINET_CC FDICopy(FDIContext context, char* cabinetName, char* cabinetPath, int flags,
                           FdiNotifyFn notify, FdiDecryptFn decrypt, void* user) {
    return pelmora::FDICopy(context, cabinetName, cabinetPath, flags, notify, decrypt, user);
}

CabBool CABINET_CC FDIDestroy(FDIContext context) {
    return pelmora::FDIDestroy(context);
}

FCIContext CABINET_CC FCICreate(CabErrorRecord* error, FciFilePlacedFn filePlaced, FciAllocFn alloc,
                                FciFreeFn free, FciOpenFn open, FciReadFn read, FciWriteFn write,
                                FciCloseFn close, FciSeekFn seek, FciDeleteFn remove,
                                FciGetTempFileFn tempFile, FCICabInfo* cabInfo, void* user) {
    return pelmora::FCICreate(error, filePlaced, alloc, free, open, read, write, close, seek,
                              remove, tempFile, cabInfo, user);
}

CabBool CABINET_CC FCIAddFile(FCIContext context, char* sourceName, char* storedName,
                              CabBool execute, FciGetNextCabinetFn getNextCabinet,
                              FciStatusFn status, FciGetOpenInfoFn getOpenInfo, TCOMP compression) {
    return pelmora::FCIAddFile(context, sourceName, storedName, execute, getNextCabinet, status,
                               getOpenInfo, compression);
}

CabBool CABINET_CC FCIFlushCabinet(FCIContext context, CabBool getNextCabinet,
                                   FciGetNextCabinetFn nextCabinet, FciStatusFn status) {
    return pelmora::FCIFlushCabinet(context, getNextCabinet, nextCabinet, status);
}

CabBool CABINET_CC FCIFlushFolder(FCIContext context, FciGetNextCabinetFn getNextCabinet,
                                  FciStatusFn status) {
    return pelmora::FCIFlushFolder(context, getNextCabinet, status);
}

CabBool CABINET_CC FCIDestroy(FCIContext context) {
    return pelmora::FCIDestroy(context);
}

}  // extern "C"
