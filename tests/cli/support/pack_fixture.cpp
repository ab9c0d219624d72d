#include "support/pack_fixture.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <stdexcept>

#include "support/files.h"

extern char** environ;

namespace clitest {

namespace fs = std::filesystem;
using testsupport::shellQuote;

testsupport::ProcessRun runProgram(const std::string& program, const std::vector<std::string>& args,
                                   const std::filesystem::path& cwd,
                                   const std::vector<std::string>& environment,
                                   const std::vector<std::string>& commandPrefix) {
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
    for (const auto& word : commandPrefix) {
        command += ' ';
        command += shellQuote(word);
    }
    command += ' ';
    command += shellQuote(testsupport::builtProgram(program));
    for (const auto& arg : args) {
        command += ' ';
        command += shellQuote(arg);
    }
    // Generous: the sanitizer build on a busy machine runs many times slower.
    return testsupport::runCaptured(command, 600);
}

testsupport::ProcessRun runProgramOnTerminal(const std::string& programName,
                                             const std::vector<std::string>& args,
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
    const std::string programPath = testsupport::builtProgram(programName);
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

int startProgram(const std::string& program, const std::vector<std::string>& args,
                 const fs::path& folder, const std::vector<std::string>& settings,
                 int errorOutput) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (folder / ".stdout").string();
    const std::string err = (folder / ".stderr").string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (errorOutput >= 0) {
        posix_spawn_file_actions_adddup2(&actions, errorOutput, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    const std::string path = testsupport::builtProgram(program);
    std::vector<std::string> words{path};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The settings, then the rest of this process's environment that they do not replace.
    std::vector<std::string> environment = settings;
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        const std::string name = text.substr(0, text.find('=') + 1);
        if (std::none_of(settings.begin(), settings.end(),
                         [&](const std::string& s) { return s.starts_with(name); }))
            environment.push_back(text);
    }
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

long long processIoCounter(int pid, const std::string& key) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value) {
        if (name == key) return value;
    }
    return -1;
}

bool offersFilesWithoutAName(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::vector<StopSignalCase> stopSignalCases() {
    return {{"Interrupt", SIGINT, true},
            {"Terminate", SIGTERM, true},
            {"HangUp", SIGHUP, true},
            {"Kill", SIGKILL, false}};
}

std::vector<std::string> entriesUnder(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace clitest
