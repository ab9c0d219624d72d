// What the window and pelmora-extract agree on for a theme pack: which members it gives, which
// folder they go into, and what a pack that cannot be opened as a cabinet reports.
#pragma once

#include <string>

// The members a pack gives unless told otherwise: its pictures, in any letter case.
inline constexpr char16_t kPackPictureMask[] = u"*.jpg;*.png";

// The folder a pack is extracted into, named after the pack without its extension: beside the
// pack ("/packs/Autumn.themepack" gives "/packs/Autumn"), or inside Root when one is given
// (Root "/out" gives "/out/Autumn"). A bare ".themepack" is extracted beside itself, into ".".
// A Root joined with the name raises EInvalidPathChars as JoinPath does.
std::u16string PackTargetFolder(const std::u16string& Pack, const std::u16string& Root = {});

// Returns when Pack may be opened as a cabinet; raises EAbFileNotFound when nothing is there,
// EAbInvalidCabFile for a folder or a file whose content is not a cabinet.
void CheckPackIsCabinet(const std::u16string& Pack);

// Why a pack the extractor did not open as a cabinet cannot be extracted: EAbFileNotFound for a
// missing pack, EAbInvalidCabFile for anything else.
[[noreturn]] void RaiseNotACabinet(const std::u16string& Pack);

// Makes Folder and every missing folder above it; answers whether Folder was missing, so that
// a caller who ends up writing nothing into it can take it away again. Raises EInOutError when
// it cannot be made, a file of its name included.
bool CreatePackFolder(const std::u16string& Folder);
