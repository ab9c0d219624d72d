// Command lines run through the system's shell, for tests that drive our programs and the peer
// tools as processes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// text as one word of a command line of this system's shell.
std::string shellQuote(const std::string& text);

// Runs the command line; its exit status, -1 when the process did not exit normally (a crash,
// a signal).
int runShell(const std::string& command);

// The path of one of the project's own programs in the build tree ("cabtool", "pelmora-extract").
std::string builtProgram(const std::string& name);

// Runs the command line in folder with its output thrown away; its exit status as runShell
// answers it.
int runQuietlyIn(const std::filesystem::path& folder, const std::string& command);

struct ProcessRun {
    int status = -1;  // as runShell answers it
    std::string out;
    std::string err;
    std::vector<uint8_t> outBytes() const { return {out.begin(), out.end()}; }
};

// Runs the command line with its standard output and error captured and no standard input,
// ended after timeoutSeconds (where the system can time it). A sanitizer report makes the
// status 86, so that it cannot pass for an ordinary failure.
ProcessRun runCaptured(const std::string& command, int timeoutSeconds = 60);

}  // namespace testsupport
