// The pictures of a pack: found in the pictures and folders the user names, checked by their
// content, and given names that Windows can store and that differ from each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/errors.h"
#include "util/picture_size.h"

// Something the pack cannot be made with; the message names the file or folder.
class EPackError : public EGeneralError {
public:
    using EGeneralError::EGeneralError;
};

struct TPackPicture {
    std::u16string Source;    // the file on disk
    std::u16string FileName;  // its name in the pack's DesktopBackground folder
    TPictureType Format = TPictureType::ptJpeg;
    int64_t Size = 0;
};

struct TFolderNote {
    std::u16string Folder;
    size_t LeftOut = 0;  // files in it that are no JPEG or PNG picture
};

struct TPictureCollection {
    std::vector<TPackPicture> Pictures;  // in the order given, each folder's sorted by name
    std::vector<TFolderNote> Notes;      // the folders that had files left out
};

// The pictures of the sources, each a picture or a folder. A picture named on its own must
// be a JPEG, PNG or BMP file (the formats Windows shows as a background); a folder gives its
// JPEG and PNG files, sorted by name, leaving out hidden ones (a name starting with "."),
// everything else, and with recurse the same from every folder below it (files first, then
// the folders, each sorted; links to folders are not followed). Raises EPackError for a
// source that is missing, not a picture, unreadable, or a folder without a picture. The
// names are those of PictureFileName, not yet unique.
TPictureCollection CollectPictures(const std::vector<std::u16string>& sources, bool recurse);

// A name for a file on Windows made of any name: control characters and the characters
// Windows refuses in a name (" * / : < > ? \ |) become "_", as does a name that is only dots
// or blanks, and a name of a device ("CON", "nul.txt", "COM1") gets a "_" in front.
std::u16string WindowsFileName(std::u16string_view name);

// The name a picture is stored under: its file name made a Windows name, with the extension
// of its format (".jpg", ".png", ".bmp"): an extension of another picture format, or another
// spelling of the same (".jpeg", ".JPE"), is replaced, any other is kept before the new one;
// a ".jpg" in any letter case stays as it is. Extractors and the slideshow go by extension.
std::u16string PictureFileName(std::u16string_view fileName, TPictureType format);

// Gives each picture a name no other has, ignoring letter case as Windows does: a later one
// gets " (2)", " (3)"... before its extension. Names are cut, keeping the extension, to fit
// the cabinet's limit with the folder in front (at most maxBytes bytes of UTF-8).
void MakeNamesUnique(std::vector<TPackPicture>& pictures, size_t maxBytes);
