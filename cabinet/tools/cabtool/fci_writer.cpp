/*
 * Adapts the cabinet library's compression callbacks to C stdio and keeps every cabinet away from
 * its real name until the whole set is written. The library calls the free functions below with
 * the CallbackState as user pointer; through it they tell temporary files from cabinets, send
 * cabinets to their partial names, record names and sizes, and find the member being added. Calls
 * go create(), add() per member, finish(), commit(); discard(), also run on destruction, removes
 * the temporary folder and any uncommitted partial cabinets.
 */
#include "fci_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace cabtool {
namespace fs = std::filesystem;

struct FciWriter::CallbackState {
    std::string tempFolder;
    unsigned tempCount = 0;
    // Every name handed out by onTempFile; onOpen and onDelete treat any other name as a cabinet.
    std::vector<std::string> tempFiles;
    std::vector<std::pair<std::string, uint64_t>> cabinets;  // final names
    // Names given to the set so far, seeded with the first, so onNextCabinet can refuse a name
    // that comes round again.
    std::vector<std::string> usedNames;
    // Set only while add() runs, for onOpenInfo.
    const MemberSource* current = nullptr;
    std::function<std::string(const std::string&, unsigned)> nextName;
    std::string failedName;  // the file a callback failed on, for the message
    std::string nameError;   // why get-next-cabinet refused
    // After a full commit(), discard() removes no cabinet files.
    bool committed = false;
};

namespace {

using CallbackState = FciWriter::CallbackState;

CallbackState& writerOf(void* user) {
    return *static_cast<CallbackState*>(user);
}
std::FILE* fileOf(CabHandle handle) {
    return reinterpret_cast<std::FILE*>(handle);
}
CabHandle handleOf(std::FILE* file) {
    return reinterpret_cast<CabHandle>(file);
}

bool isTemp(const CallbackState& w, const std::string& name) {
    return std::find(w.tempFiles.begin(), w.tempFiles.end(), name) != w.tempFiles.end();
}

void* CABINET_CC onAlloc(uint32_t size) {
    return std::malloc(size);
}
void CABINET_CC onFree(void* block) {
    std::free(block);
}

CabHandle CABINET_CC onOpen(char* name, int flags, int, int* err, void* user) {
    CallbackState& w = writerOf(user);
    std::FILE* file = nullptr;
    // Temporary files open with "x" when the library asks for exclusive creation, so an existing
    // file makes the open fail.
    if (isTemp(w, name)) {
        file = std::fopen(name, (flags & CAB_O_EXCL) ? "w+bx" : "w+b");
    } else {
        // Any other name is a cabinet: written at its partial name, and listed once even if opened
        // again.
        file = std::fopen(partialName(name).c_str(), "w+b");
        if (file) {
            auto known = std::find_if(w.cabinets.begin(), w.cabinets.end(),
                                      [&](const auto& c) { return c.first == name; });
            if (known == w.cabinets.end()) w.cabinets.emplace_back(name, 0);
        } else {
            w.failedName = name;
        }
    }
    if (!file) {
        *err = errno;
        return -1;
    }
    return handleOf(file);
}

uint32_t CABINET_CC onRead(CabHandle h, void* buffer, uint32_t count, int* err, void*) {
    size_t got = std::fread(buffer, 1, count, fileOf(h));
    // A short read without a stream error is end of file and returns the bytes read; UINT32_MAX
    // signals failure.
    if (got < count && std::ferror(fileOf(h))) {
        *err = errno;
        return UINT32_MAX;
    }
    return static_cast<uint32_t>(got);
}

uint32_t CABINET_CC onWrite(CabHandle h, void* buffer, uint32_t count, int* err, void*) {
    size_t done = std::fwrite(buffer, 1, count, fileOf(h));
    if (done < count) {
        *err = errno;
        return UINT32_MAX;
    }
    return count;
}

int CABINET_CC onClose(CabHandle h, int* err, void*) {
    if (std::fclose(fileOf(h)) != 0) {
        *err = errno;
        return -1;
    }
    return 0;
}

int32_t CABINET_CC onSeek(CabHandle h, int32_t offset, int origin, int* err, void*) {
    // Origins 0, 1 and 2 map to SEEK_SET, SEEK_CUR and SEEK_END; the answer is the new position,
    // or -1 beyond INT32_MAX.
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    if (std::fseek(fileOf(h), offset, whence) != 0) {
        *err = errno;
        return -1;
    }
    long at = std::ftell(fileOf(h));
    return at < 0 || at > INT32_MAX ? -1 : static_cast<int32_t>(at);
}

int CABINET_CC onDelete(char* name, int* err, void* user) {
    CallbackState& w = writerOf(user);
    // Cabinets are deleted at their partial name and dropped from the list, so commit() will not
    // look for them.
    std::string target = isTemp(w, name) ? std::string(name) : partialName(name);
    std::erase_if(w.cabinets, [&](const auto& c) { return c.first == name; });
    if (std::remove(target.c_str()) != 0) {
        *err = errno;
        return -1;
    }
    return 0;
}

CabBool CABINET_CC onTempFile(char* buffer, int size, void* user) {
    CallbackState& w = writerOf(user);
    // Names run part1, part2 ... in the private folder; the counter advances even when a name is
    // refused for not fitting the buffer with its terminator.
    std::string name = w.tempFolder + "/part" + std::to_string(++w.tempCount);
    if (name.size() + 1 > static_cast<size_t>(size)) return 0;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    w.tempFiles.push_back(name);
    return 1;
}

int CABINET_CC onFilePlaced(FCICabInfo*, char*, int32_t, CabBool, void*) {
    return 0;
}

CabBool CABINET_CC onNextCabinet(FCICabInfo* cab, uint32_t, void* user) {
    CallbackState& w = writerOf(user);
    // iCab counts the cabinets from 1, so the new cabinet is number iCab - 1 after the first.
    std::string name = w.nextName(cab->szCab, static_cast<unsigned>(cab->iCab - 1));
    // A name already used means the numbering has come round; answering 0 aborts, and describe()
    // then gives nameError as the reason.
    if (std::find(w.usedNames.begin(), w.usedNames.end(), name) != w.usedNames.end()) {
        w.nameError =
            "the set needs more cabinets than numbered names (" + name + " again); use a larger -s";
        return 0;
    }
    if (name.size() >= sizeof cab->szCab) {
        w.nameError = "cabinet name too long: " + name;
        return 0;
    }
    w.usedNames.push_back(name);
    std::memcpy(cab->szCab, name.c_str(), name.size() + 1);
    return 1;
}

int32_t CABINET_CC onStatus(unsigned type, uint32_t, uint32_t cb2, void* user) {
    CallbackState& w = writerOf(user);
    // For statusCabinet, cb2 becomes the size of the most recently listed cabinet and is returned
    // unchanged; other statuses answer 0.
    if (type == statusCabinet && !w.cabinets.empty()) w.cabinets.back().second = cb2;
    return type == statusCabinet ? static_cast<int32_t>(cb2) : 0;
}

CabHandle CABINET_CC onOpenInfo(char*, unsigned short* date, unsigned short* time,
                                unsigned short* attributes, int* err, void* user) {
    CallbackState& w = writerOf(user);
    // Opens the member set by add() rather than the name passed in, and gives the library that
    // member's date, time and attributes.
    const MemberSource& member = *w.current;
    std::FILE* file = std::fopen(member.path.c_str(), "rb");
    if (!file) {
        *err = errno;
        return -1;
    }
    *date = member.date;
    *time = member.time;
    *attributes = member.attributes;
    return handleOf(file);
}

std::string makeTempFolder() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    // Falls back to the working directory when no temporary directory is known; up to 100 random
    // names are tried, since create_directory answers false for one that exists.
    if (ec) base = ".";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = base / ("cabtool-" + std::to_string(random()));
        if (fs::create_directory(candidate, ec)) return candidate.string();
    }
    return {};
}

}  // namespace

std::string partialName(const std::string& cabinet) {
    return cabinet + ".partial";
}

FciWriter::FciWriter(const std::string& firstCabinet, uint32_t maxCabinetSize,
                     uint32_t folderThreshold,
                     std::function<std::string(const std::string&, unsigned)> nextName)
    : state_(std::make_unique<CallbackState>()) {
    state_->nextName = std::move(nextName);
    // Split at the last "/": the folder keeps its trailing slash and goes to szCabPath, the name
    // to szCab.
    size_t slash = firstCabinet.find_last_of('/');
    std::string folder = slash == std::string::npos ? "" : firstCabinet.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? firstCabinet : firstCabinet.substr(slash + 1);
    parameters_.cb = maxCabinetSize;
    parameters_.cbFolderThresh = folderThreshold;
    parameters_.iCab = 1;
    parameters_.setID = static_cast<unsigned short>(std::random_device{}());
    std::snprintf(parameters_.szCab, sizeof parameters_.szCab, "%s", name.c_str());
    std::snprintf(parameters_.szCabPath, sizeof parameters_.szCabPath, "%s", folder.c_str());
    // Seeding usedNames with the first name lets onNextCabinet refuse a later name equal to it.
    state_->usedNames.push_back(name);
}

FciWriter::~FciWriter() {
    discard();
}

const std::vector<std::pair<std::string, uint64_t>>& FciWriter::cabinets() const {
    return state_->cabinets;
}

bool FciWriter::create() {
    // snprintf truncates silently, so a byte at the second-last position means the name may have
    // been cut; with an N-byte buffer names hold at most N - 2 bytes.
    if (std::strlen(parameters_.szCab) == 0 || parameters_.szCab[sizeof parameters_.szCab - 2]) {
        error_ = "invalid cabinet name";
        return false;
    }
    state_->tempFolder = makeTempFolder();
    if (state_->tempFolder.empty()) {
        error_ = "cannot create a temporary folder";
        return false;
    }
    context_ = FCICreate(&errorRecord_, onFilePlaced, onAlloc, onFree, onOpen, onRead, onWrite,
                         onClose, onSeek, onDelete, onTempFile, &parameters_, state_.get());
    if (!context_) {
        error_ = describe(errorRecord_);
        return false;
    }
    return true;
}

bool FciWriter::add(const MemberSource& member, TCOMP compression) {
    // current lets onOpenInfo find the member; failedName names it if the source cannot be opened
    // or read.
    state_->current = &member;
    state_->failedName = member.path;
    // The copies supply the char pointers that data() yields only on a non-const string.
    std::string source = member.path, stored = member.storedName;
    bool ok = FCIAddFile(context_, source.data(), stored.data(), 0, onNextCabinet, onStatus,
                         onOpenInfo, compression);
    state_->current = nullptr;
    if (!ok) error_ = describe(errorRecord_);
    return ok;
}

bool FciWriter::finish() {
    // Cleared so an error while flushing is not blamed on the last member; onOpen sets it again if
    // a cabinet cannot be opened.
    state_->failedName.clear();
    if (!FCIFlushCabinet(context_, 0, onNextCabinet, onStatus)) {
        error_ = describe(errorRecord_);
        return false;
    }
    return true;
}

bool FciWriter::commit() {
    // Renames in set order and stops at the first failure, leaving committed false.
    for (const auto& [name, size] : state_->cabinets) {
        std::error_code ec;
        fs::rename(partialName(name), name, ec);
        if (ec) {
            error_ = "cannot name " + name + ": " + ec.message();
            return false;
        }
    }
    state_->committed = true;
    return true;
}

void FciWriter::discard() {
    if (context_) FCIDestroy(context_);
    context_ = nullptr;
    if (!state_->committed) {
        for (const auto& cabinet : state_->cabinets)
            std::remove(partialName(cabinet.first).c_str());
    }
    if (!state_->tempFolder.empty()) {
        std::error_code ignored;
        fs::remove_all(state_->tempFolder, ignored);
        state_->tempFolder.clear();
    }
}

std::string FciWriter::describe(const CabErrorRecord& error) const {
    // ErrorType is read as an errno value and shown through strerror when nonzero.
    std::string detail = error.ErrorType ? std::string(": ") + std::strerror(error.ErrorType) : "";
    switch (error.ErrorCode) {
        case FCIERR_OPEN_SRC:
            return "cannot open " + state_->failedName + detail;
        case FCIERR_READ_SRC:
            return "cannot read " + state_->failedName + detail;
        case FCIERR_ALLOC_FAIL:
            return "out of memory";
        case FCIERR_TEMP_FILE:
            return "cannot use temporary files in " + state_->tempFolder + detail;
        case FCIERR_BAD_COMPR_TYPE:
            return "compression type not supported";
        case FCIERR_CAB_FILE:
            return "cannot write cabinet" +
                   (state_->failedName.empty() ? "" : " " + state_->failedName) + detail;
        case FCIERR_USER_ABORT:
            // A refusal from onNextCabinet leaves nameError set, which then reads as the reason.
            return state_->nameError.empty() ? "aborted" : state_->nameError;
        case FCIERR_MCI_FAIL:
            return "the compressor failed";
        case FCIERR_CAB_FORMAT_LIMIT:
            return "beyond what a cabinet can hold (a member over 2 GB, a stored name over 255 "
                   "bytes, or a cabinet size too small for the data)";
        default:
            return "cabinet library error " + std::to_string(error.ErrorCode);
    }
}

}  // namespace cabtool
