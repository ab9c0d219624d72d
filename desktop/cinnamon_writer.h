// Cinnamon's list of picture folders, $XDG_CONFIG_HOME/cinnamon/backgrounds/user-folders.lst:
// one absolute folder path per line, each shown in Backgrounds beside the system's
// collections. Cinnamon reads no per-user background XML.
#pragma once

#include <string>
#include <string_view>

// The list with folder added as its last line, unless a line already names it; every other
// line stays as it was.
std::string WithFolderListed(std::string_view list, std::string_view folder);
// The list without the lines that name folder; every other line stays as it was.
std::string WithoutFolder(std::string_view list, std::string_view folder);
