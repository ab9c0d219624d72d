#include "archive/components/ab_pack_extraction.h"

#include "archive/components/ab_detect_archive_type.h"
#include "archive/core/ab_exceptions.h"
#include "archive/core/ab_file_system.h"
#include "archive/core/ab_utils.h"
#include "util/common_func.h"

std::u16string PackTargetFolder(const std::u16string& Pack, const std::u16string& Root) {
    const std::u16string name = ExtractBaseName(Pack);
    const std::u16string target =
        Root.empty() ? Pack.substr(0, Pack.size() - ExtractFileName(Pack).size()) + name
                     : JoinPath(Root, name);
    // An empty base directory names no folder at all; "." is the folder the bare name lies in.
    return target.empty() ? std::u16string(u".") : target;
}

void CheckPackIsCabinet(const std::u16string& Pack) {
    if (!FileExists(Pack)) RaiseNotACabinet(Pack);
    if (DetectArchiveType(Pack, TAbArchiveType::atCab) != TAbArchiveType::atCab) {
        throw EAbInvalidCabFile();
    }
}

void RaiseNotACabinet(const std::u16string& Pack) {
    // Only a pack that is not there at all is "not found"; a folder, an unreadable file or
    // one of other content is, to the user, a file that is no cabinet.
    if (!FileExists(Pack) && !DirectoryExists(Pack)) throw EAbFileNotFound();
    throw EAbInvalidCabFile();
}

bool CreatePackFolder(const std::u16string& Folder) {
    if (DirectoryExists(Folder)) return false;
    CreateDirectoryChain(Folder);
    return true;
}
