#include "support/parsed_files.h"

#include <cstdio>
#include <set>
#include <stdexcept>

#include "support/process.h"

namespace clitest {

using testsupport::shellQuote;

namespace {

std::string withoutLastLineEnd(std::string text) {
    if (text.ends_with('\n')) text.pop_back();
    return text;
}

// The parser's command line start, once the parser is known to be there: a missing one fails
// the test that needs it, saying so, rather than reading as a file that does not parse.
std::string parser(const std::string& program) {
    static std::set<std::string> found;
    if (found.contains(program)) return program;
    if (!commandOutput("command -v " + program + " >/dev/null 2>&1").first) {
        throw std::runtime_error(program + " is missing (scripts/bootstrap installs it)");
    }
    found.insert(program);
    return program;
}

}  // namespace

std::pair<bool, std::string> commandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {false, output};
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    return {pclose(pipe) == 0, output};
}

bool wellFormedXml(const std::filesystem::path& file) {
    return commandOutput(parser("xmllint") + " --noout " + shellQuote(file.string()) + " 2>&1")
        .first;
}

std::string xpath(const std::filesystem::path& file, const std::string& expression) {
    return withoutLastLineEnd(commandOutput(parser("xmllint") + " --xpath " +
                                            shellQuote(expression) + " " +
                                            shellQuote(file.string()) + " 2>/dev/null")
                                  .second);
}

std::vector<std::string> xpathList(const std::filesystem::path& file, const std::string& nodes,
                                   size_t count) {
    std::vector<std::string> values;
    for (size_t i = 1; i <= count; ++i) {
        values.push_back(xpath(file, "string((" + nodes + ")[" + std::to_string(i) + "])"));
    }
    return values;
}

std::string xmlSystemId(const std::filesystem::path& file) {
    // xmllint's dump of the parsed tree names the document type: "DTD(wallpapers), SYSTEM x".
    const std::string tree =
        commandOutput(parser("xmllint") + " --debug " + shellQuote(file.string()) + " 2>/dev/null")
            .second;
    const std::string marker = ", SYSTEM ";
    const size_t start = tree.find(marker);
    if (start == std::string::npos) return {};
    const size_t end = tree.find('\n', start);
    return tree.substr(start + marker.size(), end - start - marker.size());
}

bool wellFormedJson(const std::filesystem::path& file) {
    return commandOutput(parser("jq") + " empty " + shellQuote(file.string()) + " 2>&1").first;
}

std::string jsonValue(const std::filesystem::path& file, const std::string& filter) {
    return withoutLastLineEnd(commandOutput(parser("jq") + " -r " + shellQuote(filter) + " " +
                                            shellQuote(file.string()) + " 2>&1")
                                  .second);
}

}  // namespace clitest
