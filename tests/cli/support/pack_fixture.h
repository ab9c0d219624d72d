// pelmora-extract run as a process in a folder of the test's choosing, with its output
// captured.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"

namespace clitest {

// Runs pelmora-extract with args in folder cwd; environment holds "NAME=value" settings and
// "-NAME" removals for the program's environment.
testsupport::ProcessRun runExtract(const std::vector<std::string>& args,
                                   const std::filesystem::path& cwd,
                                   const std::vector<std::string>& environment = {});

// The same with standard error on a pseudo-terminal, as when the program runs in a terminal
// window; err holds every byte written to the terminal (stdout still goes to a file).
testsupport::ProcessRun runExtractOnTerminal(const std::vector<std::string>& args,
                                             const std::filesystem::path& cwd);

}  // namespace clitest
