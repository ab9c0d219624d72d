// The files -b writes, read back by real parsers run as processes: XML by xmllint, JSON by
// jq, so that a file only our own reader could read does not pass.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace clitest {

// The output of a command, and whether it ended with status 0.
std::pair<bool, std::string> commandOutput(const std::string& command);

bool wellFormedXml(const std::filesystem::path& file);
// What an XPath expression gives in file; the last line end is dropped.
std::string xpath(const std::filesystem::path& file, const std::string& expression);
// The string values of the first count nodes an XPath expression selects.
std::vector<std::string> xpathList(const std::filesystem::path& file, const std::string& nodes,
                                   size_t count);
// The document type's system id ("gnome-wp-list.dtd"), as the parser reads it.
std::string xmlSystemId(const std::filesystem::path& file);

bool wellFormedJson(const std::filesystem::path& file);
// What a jq filter gives in file, raw (strings without quotes); the last line end is dropped.
std::string jsonValue(const std::filesystem::path& file, const std::string& filter);

}  // namespace clitest
