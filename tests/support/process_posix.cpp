#include <sys/wait.h>

#include <cstdlib>

#include "support/capturing_line.h"
#include "support/process.h"

namespace testsupport {

std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

int runShell(const std::string& command) {
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string builtProgram(const std::string& name) {
    return PELMORA_BINARY_DIR "/bin/" + name;
}

int runQuietlyIn(const std::filesystem::path& folder, const std::string& command) {
    return runShell("cd " + shellQuote(folder.string()) + " && " + command + " >/dev/null");
}

std::string capturingLine(const std::string& command, int timeoutSeconds,
                          const ScratchFolder& scratch) {
    // The command goes into a script of its own, so that its quotes, pipes and redirections
    // stay exactly as the caller wrote them.
    const std::string script = scratch.writeFile("run.sh", command + "\n").string();
    std::string line =
        "ASAN_OPTIONS=exitcode=86:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1 timeout ";
    line += std::to_string(timeoutSeconds);
    line += " sh " + shellQuote(script);
    line += " >" + shellQuote(scratch.file("out"));
    line += " 2>" + shellQuote(scratch.file("err"));
    return line + " </dev/null";
}

}  // namespace testsupport
