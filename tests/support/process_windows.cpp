#include <cstdlib>

#include "support/capturing_line.h"
#include "support/process.h"

namespace testsupport {

// The Windows command processor takes a word in double quotes; the tests' paths hold none.
std::string shellQuote(const std::string& text) {
    return "\"" + text + "\"";
}

int runShell(const std::string& command) {
    // The command processor answers the program's exit code itself.
    return std::system(command.c_str());
}

std::string builtProgram(const std::string& name) {
    return PELMORA_BINARY_DIR "/bin/" + name + ".exe";
}

int runQuietlyIn(const std::filesystem::path& folder, const std::string& command) {
    return runShell("cd /d " + shellQuote(folder.string()) + " && " + command + " >NUL");
}

std::string capturingLine(const std::string& command, int /*timeoutSeconds*/,
                          const ScratchFolder& scratch) {
    // The command processor has no time limit of its own; ctest's limit on the test stands in.
    std::string line = "(" + command + ")";
    line += " >" + shellQuote(scratch.file("out"));
    line += " 2>" + shellQuote(scratch.file("err"));
    return line + " <NUL";
}

}  // namespace testsupport
