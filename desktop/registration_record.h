// The record of one registration: what it was made for and every file or list line it
// wrote, kept in $XDG_DATA_HOME/pelmora/registrations/ID.record so that --forget takes away
// exactly that and nothing else, and so that a registration whose pictures are gone can be
// found. A text file of "key=value" lines; "%", CR and LF in values are written as %25, %0D
// and %0A, so that any path fits on one line.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TRegistrationRecord {
    std::u16string Id;
    std::u16string Title;
    std::vector<std::filesystem::path> Packs;
    std::vector<std::filesystem::path> Folders;
    std::vector<std::filesystem::path> Pictures;
    // What each writer wrote, by the writer's key ("gnome", "plasma", ..., and "slideshow"
    // for the slideshow file): a path only that writer knows how to take away.
    std::vector<std::pair<std::string, std::filesystem::path>> Entries;
};

// The record as text, and back; lines with keys it does not know are passed over.
std::string RegistrationRecordText(const TRegistrationRecord& record);
TRegistrationRecord ParseRegistrationRecord(std::u16string id, std::string_view text);

// The records in folder, in the order of their ids; a missing folder holds none.
std::vector<TRegistrationRecord> ReadRegistrationRecords(const std::filesystem::path& folder);
// Writes the record into folder (made when missing) in one step.
void WriteRegistrationRecord(const std::filesystem::path& folder,
                             const TRegistrationRecord& record);
// Removes the record's file, and the folder when nothing else is left in it.
void RemoveRegistrationRecord(const std::filesystem::path& folder, std::u16string_view id);
