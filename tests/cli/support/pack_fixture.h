// The project's command-line programs run as processes in a folder of the test's choosing,
// with their output captured.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"

namespace clitest {

// Runs the program ("pelmora-extract", "pelmora-pack") with args in folder cwd; environment
// holds "NAME=value" settings and "-NAME" removals for the program's environment, and
// commandPrefix, when given, words put before the program (another user's identity, say).
testsupport::ProcessRun runProgram(const std::string& program, const std::vector<std::string>& args,
                                   const std::filesystem::path& cwd,
                                   const std::vector<std::string>& environment = {},
                                   const std::vector<std::string>& commandPrefix = {});

// The same with standard error on a pseudo-terminal, as when the program runs in a terminal
// window; err holds every byte written to the terminal (stdout still goes to a file).
testsupport::ProcessRun runProgramOnTerminal(const std::string& program,
                                             const std::vector<std::string>& args,
                                             const std::filesystem::path& cwd);

// Starts the program with args without waiting for it, in folder, its standard output and
// error going to folder/.stdout and folder/.stderr (its standard error to errorOutput instead
// where that is given), with settings ("NAME=value") put in its environment; its process id,
// or -1.
int startProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::filesystem::path& folder, const std::vector<std::string>& settings = {},
                 int errorOutput = -1);

// Whether the folder's file system offers files without a name (O_TMPFILE: ext4, XFS, Btrfs,
// tmpfs do; overlayfs before Linux 6.6 and NFS do not), which alone keep a folder clean of a
// process killed outright.
bool offersFilesWithoutAName(const std::filesystem::path& folder);

// One counter of the process's input and output ("rchar:" the bytes read, "wchar:" those
// written); -1 once it cannot be read (the process has gone).
long long processIoCounter(int pid, const std::string& key);

// Every entry under the folder, hidden ones included, sorted; none when the folder is gone.
std::vector<std::string> entriesUnder(const std::filesystem::path& folder);

// The ways a program is stopped from outside: Ctrl-C, a termination request and a terminal
// hanging up, which it catches to clean up first, and kill, which it cannot catch.
struct StopSignalCase {
    const char* name;
    int signalNumber;
    bool caught;  // the program stops its work cleanly before it ends
};
std::vector<StopSignalCase> stopSignalCases();

// pelmora-extract, as above.
inline testsupport::ProcessRun runExtract(const std::vector<std::string>& args,
                                          const std::filesystem::path& cwd,
                                          const std::vector<std::string>& environment = {}) {
    return runProgram("pelmora-extract", args, cwd, environment);
}
inline testsupport::ProcessRun runExtractOnTerminal(const std::vector<std::string>& args,
                                                    const std::filesystem::path& cwd) {
    return runProgramOnTerminal("pelmora-extract", args, cwd);
}

}  // namespace clitest
