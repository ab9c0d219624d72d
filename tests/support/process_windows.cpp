#include <windows.h>

#include <cstdlib>
#include <string>

#include "support/capturing_line.h"
#include "support/process.h"

namespace testsupport {

// The Windows command processor takes a word in double quotes; the tests' paths hold none.
std::string shellQuote(const std::string& text) {
    return "\"" + text + "\"";
}

int runShell(const std::string& command) {
    // The tests write command lines in UTF-8; the command processor gets them as wide text, so
    // that a name outside the narrow code page reaches the program whole. It answers the
    // program's exit code itself.
    const int size = static_cast<int>(command.size());
    std::wstring wide(
        static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, command.data(), size, nullptr, 0)),
        L'\0');
    MultiByteToWideChar(CP_UTF8, 0, command.data(), size, wide.data(),
                        static_cast<int>(wide.size()));
    return _wsystem(wide.c_str());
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
