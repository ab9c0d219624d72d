#include "support/fci_harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace cabtest {
namespace fs = std::filesystem;

namespace {

FciSession* sessionOf(void* user) {
    return static_cast<FciSession*>(user);
}

// The allocation callbacks carry no user pointer: the running session is found here.
thread_local FciSession* activeSession = nullptr;

void* onAlloc(uint32_t size) {
    FciSession* s = activeSession;
    if (s && ++s->allocCalls == s->failAllocAt) return nullptr;
    void* block = std::malloc(size);
    if (block && s) ++s->liveAllocations;
    return block;
}
void onFree(void* block) {
    if (block && activeSession) --activeSession->liveAllocations;
    std::free(block);
}

// Windows' C runtime would translate line ends in files opened without this.
#ifdef O_BINARY
constexpr int kBinary = O_BINARY;
#else
constexpr int kBinary = 0;
#endif

int hostFlags(int flags) {
    int host = 0;
    switch (flags & 3) {
        case CAB_O_WRONLY:
            host = O_WRONLY;
            break;
        case CAB_O_RDWR:
            host = O_RDWR;
            break;
        default:
            host = O_RDONLY;
    }
    if (flags & CAB_O_CREAT) host |= O_CREAT;
    if (flags & CAB_O_TRUNC) host |= O_TRUNC;
    if (flags & CAB_O_EXCL) host |= O_EXCL;
    return host | kBinary;
}

CabHandle onOpen(char* name, int flags, int, int* err, void* user) {
    FciSession* s = sessionOf(user);
    int fd = ::open(name, hostFlags(flags), 0644);
    if (fd < 0) {
        *err = errno;
        return -1;
    }
    ++s->openHandles;
    std::string path = name;
    bool temp = false;
    for (const auto& t : s->tempNames) temp = temp || t == path;
    if (!temp) {
        s->cabinetsOpened.push_back(path);
        s->cabinetHandles.push_back(fd);
    }
    return fd;
}
uint32_t onRead(CabHandle h, void* buffer, uint32_t count, int* err, void* user) {
    FciSession* s = sessionOf(user);
    if (++s->readCalls == s->failReadAt) return UINT32_MAX;
    ssize_t got = ::read(static_cast<int>(h), buffer, count);
    if (got < 0) *err = errno;
    return got < 0 ? UINT32_MAX : static_cast<uint32_t>(got);
}
uint32_t onWrite(CabHandle h, void* buffer, uint32_t count, int* err, void* user) {
    FciSession* s = sessionOf(user);
    for (CabHandle c : s->cabinetHandles) {
        if (c == h && s->failCabinetWrites) {
            *err = EIO;
            return UINT32_MAX;
        }
    }
    ssize_t done = ::write(static_cast<int>(h), buffer, count);
    if (done < 0) *err = errno;
    return done < 0 ? UINT32_MAX : static_cast<uint32_t>(done);
}
int onClose(CabHandle h, int* err, void* user) {
    FciSession* s = sessionOf(user);
    --s->openHandles;
    std::erase(s->cabinetHandles, h);
    if (::close(static_cast<int>(h)) != 0) {
        *err = errno;
        return -1;
    }
    return 0;
}
int32_t onSeek(CabHandle h, int32_t offset, int origin, int* err, void*) {
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    off_t at = ::lseek(static_cast<int>(h), offset, whence);
    if (at < 0) *err = errno;
    return at < 0 ? -1 : static_cast<int32_t>(at);
}
int onDelete(char* name, int* err, void*) {
    if (::unlink(name) != 0) {
        *err = errno;
        return -1;
    }
    return 0;
}
CabBool onTempFile(char* buffer, int size, void* user) {
    FciSession* s = sessionOf(user);
    if (s->refuseTempFile) return 0;
    std::string name = s->folder_ + "/fci-temp-" + std::to_string(++s->tempFilesCreated);
    if (static_cast<int>(name.size()) >= size) return 0;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    s->tempNames.push_back(name);
    return 1;
}
int onFilePlaced(FCICabInfo* cab, char* name, int32_t size, CabBool continuation, void* user) {
    sessionOf(user)->placed.push_back({cab->szCab, name, size, continuation != 0});
    return 0;
}
CabBool onNextCabinet(FCICabInfo* cab, uint32_t, void* user) {
    FciSession* s = sessionOf(user);
    bool ok = true;
    if (s->nextCabinet) {
        ok = s->nextCabinet(*cab);
    } else {
        std::snprintf(cab->szCab, sizeof cab->szCab, "set%d.cab", cab->iCab);
    }
    s->nextCalls.push_back(*cab);
    return ok ? 1 : 0;
}
int32_t onStatusCall(unsigned type, uint32_t cb1, uint32_t cb2, void* user) {
    FciSession* s = sessionOf(user);
    StatusEvent event{type, cb1, cb2};
    s->statuses.push_back(event);
    if (s->onStatus) return s->onStatus(event);
    return type == statusCabinet ? static_cast<int32_t>(cb2) : 0;
}
CabHandle onOpenInfo(char* name, unsigned short* date, unsigned short* time,
                     unsigned short* attribs, int* err, void* user) {
    FciSession* s = sessionOf(user);
    int fd = ::open(name, O_RDONLY | kBinary);
    if (fd < 0) {
        *err = errno;
        return -1;
    }
    ++s->openHandles;
    *date = s->date;
    *time = s->time;
    *attribs = s->attributes;
    return fd;
}

}  // namespace

FciSession::FciSession(const std::filesystem::path& folder) : folder_(folder.string()) {
    std::snprintf(parameters.szCab, sizeof parameters.szCab, "set1.cab");
    std::snprintf(parameters.szCabPath, sizeof parameters.szCabPath, "%s/", folder_.c_str());
    parameters.iCab = 1;
    parameters.setID = 1234;
    // No limit of the test's own: the largest cabinet and folder the format allows (the
    // published contract gives 0 no meaning of "unlimited").
    parameters.cb = 0x7FFFFFFF;
    parameters.cbFolderThresh = 0x7FFFFFFF;
}

FciSession::~FciSession() {
    if (context_) destroy();
}

bool FciSession::create() {
    activeSession = this;
    context_ = FCICreate(&error, onFilePlaced, onAlloc, onFree, onOpen, onRead, onWrite, onClose,
                         onSeek, onDelete, onTempFile, &parameters, this);
    return context_ != nullptr;
}

bool FciSession::add(const std::string& source, const std::string& storedName, TCOMP compression,
                     bool execute) {
    activeSession = this;
    std::string src = source, stored = storedName;
    return FCIAddFile(context_, src.data(), stored.data(), execute, onNextCabinet, onStatusCall,
                      onOpenInfo, compression) != 0;
}

bool FciSession::flushFolder() {
    activeSession = this;
    return FCIFlushFolder(context_, onNextCabinet, onStatusCall) != 0;
}

bool FciSession::flushCabinet(bool getNext) {
    activeSession = this;
    return FCIFlushCabinet(context_, getNext, onNextCabinet, onStatusCall) != 0;
}

bool FciSession::destroy() {
    activeSession = this;
    bool ok = FCIDestroy(context_) != 0;
    context_ = nullptr;
    return ok;
}

std::vector<std::string> FciSession::tempFilesLeft() const {
    std::vector<std::string> left;
    for (const auto& name : tempNames) {
        if (fs::exists(name)) left.push_back(name);
    }
    return left;
}

}  // namespace cabtest
