// pelmora-extract --spotlight: the window's Spotlight harvest from the command line, with a
// line per cache and per result folder, and one on standard error per failure.
#pragma once

#include <vector>

#include "cli/text_out.h"
#include "spotlight/mount_table.h"

// Harvests every Spotlight cache found among `mounts` (as FindSpotlightCaches finds them) into
// the user's result folder. Answers the exit status: 0, or 1 when no cache was found or
// something could not be harvested.
int RunSpotlightHarvest(bool quiet, TTextOut& out, TTextOut& err,
                        const std::vector<TMount>& mounts);
