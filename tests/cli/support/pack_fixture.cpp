#include "support/pack_fixture.h"

namespace clitest {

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

}  // namespace clitest
