#include "support/parsed_files.h"

#include <cstdio>

#include "support/process.h"

namespace clitest {

using testsupport::shellQuote;

namespace {

std::string withoutLastLineEnd(std::string text) {
    if (text.ends_with('\n')) text.pop_back();
    return text;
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
    return commandOutput("xmllint --noout " + shellQuote(file.string()) + " 2>&1").first;
}

std::string xpath(const std::filesystem::path& file, const std::string& expression) {
    return withoutLastLineEnd(commandOutput("xmllint --xpath " + shellQuote(expression) + " " +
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
        commandOutput("xmllint --debug " + shellQuote(file.string()) + " 2>/dev/null").second;
    const std::string marker = ", SYSTEM ";
    const size_t start = tree.find(marker);
    if (start == std::string::npos) return {};
    const size_t end = tree.find('\n', start);
    return tree.substr(start + marker.size(), end - start - marker.size());
}

bool wellFormedJson(const std::filesystem::path& file) {
    return commandOutput("jq empty " + shellQuote(file.string()) + " 2>&1").first;
}

std::string jsonValue(const std::filesystem::path& file, const std::string& filter) {
    return withoutLastLineEnd(
        commandOutput("jq -r " + shellQuote(filter) + " " + shellQuote(file.string()) + " 2>&1")
            .second);
}

}  // namespace clitest
