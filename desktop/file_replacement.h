// Files of a registration put in place in one step, so that a failed write leaves the earlier
// file as it was and a desktop never reads half a file.
#pragma once

#include <filesystem>
#include <string>

// Writes text into path through a temporary file beside it. Raises with the reason on
// failure; the folder must exist.
void ReplaceFileWith(const std::filesystem::path& path, const std::string& text);

// Puts the bytes of source at target: a hard link where source and target share a file
// system (no second copy of a large picture), else a copy. Raises with the reason on failure.
void PlaceFileAs(const std::filesystem::path& source, const std::filesystem::path& target);
