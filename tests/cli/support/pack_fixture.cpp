#include "support/pack_fixture.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "support/files.h"

namespace clitest {

namespace fs = std::filesystem;
using testsupport::shellQuote;

testsupport::ProcessRun runExtract(const std::vector<std::string>& args,
                                   const std::filesystem::path& cwd,
                                   const std::vector<std::string>& environment) {
    // Built by appending: GCC 12 at -O3 misreads "x" + a temporary string as an overlapping copy.
    std::string command = "cd " + shellQuote(cwd.string());
    command += " && env";
    for (const auto& setting : environment) {
        if (setting.starts_with("-")) {
            command += " -u ";
            command += shellQuote(setting.substr(1));
        } else {
            command += ' ';
            command += shellQuote(setting);
        }
    }
    command += ' ';
    command += shellQuote(testsupport::builtProgram("pelmora-extract"));
    for (const auto& arg : args) {
        command += ' ';
        command += shellQuote(arg);
    }
    // Generous: the sanitizer build on a busy machine runs many times slower.
    return testsupport::runCaptured(command, 600);
}

testsupport::ProcessRun runExtractOnTerminal(const std::vector<std::string>& args,
                                             const fs::path& cwd) {
    int terminal = -1;
    int program = -1;
    // Raw, so that the terminal passes the bytes as written, with no "\r" added to "\n".
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&terminal, &program, nullptr, &raw, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    const fs::path out = cwd / ".stdout";
    const std::string programPath = PELMORA_BINARY_DIR "/bin/pelmora-extract";
    std::vector<std::string> argv{programPath};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        const int input = ::open("/dev/null", O_RDONLY);
        const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (input < 0 || output < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(127);
        ::dup2(input, 0);
        ::dup2(output, 1);
        ::dup2(program, 2);
        ::close(terminal);
        ::execv(programPath.c_str(), pointers.data());
        ::_exit(127);
    }
    ::close(program);
    if (child < 0) {
        ::close(terminal);
        throw std::runtime_error("fork failed");
    }
    testsupport::ProcessRun result;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got > 0) {
            result.err.append(buffer, static_cast<size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO: the program's side of the terminal closed when it ended
        }
    }
    ::close(terminal);
    int status = 0;
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    result.out = testsupport::readFile(out);
    fs::remove(out);
    return result;
}

}  // namespace clitest
