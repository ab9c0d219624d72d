// The pack's layout against the table of docs/theme-pack-layout.md: the example there is run,
// its cabinet taken apart by the offsets of Microsoft's cabinet format (not by our reader)
// and its theme file read by the peer tool, and every cell of the table's last column must be
// what the pack holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "support/cabinet_maker.h"
#include "support/file_state.h"
#include "support/files.h"
#include "support/pack_fixture.h"
#include "support/picture_files.h"
#include "support/process.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::ScratchFolder;

const fs::path kLayoutDocument = fs::path(PELMORA_SOURCE_DIR) / "docs" / "theme-pack-layout.md";

struct TableRow {
    std::vector<std::string> cells;  // trimmed, backticks kept
};

std::string trimmed(std::string text) {
    const size_t start = text.find_first_not_of(' ');
    const size_t end = text.find_last_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
}

// The text between the first pair of backticks, or the text itself.
std::string code(const std::string& cell) {
    const size_t open = cell.find('`');
    const size_t close = cell.find('`', open + 1);
    return open == std::string::npos || close == std::string::npos
               ? cell
               : cell.substr(open + 1, close - open - 1);
}

// The body rows of the table under the heading.
std::vector<TableRow> tableUnder(const std::string& document, const std::string& heading) {
    std::vector<TableRow> rows;
    std::istringstream lines(document.substr(document.find("\n" + heading + "\n") + 1));
    std::string line;
    std::getline(lines, line);
    bool inTable = false;
    while (std::getline(lines, line)) {
        if (line.starts_with("## ")) break;
        if (!line.starts_with("|")) {
            if (inTable) break;
            continue;
        }
        inTable = true;
        if (line.starts_with("|---") || line.starts_with("| field") ||
            line.starts_with("| section"))
            continue;
        TableRow row;
        std::string cell;
        std::istringstream cells(line.substr(1));
        while (std::getline(cells, cell, '|')) row.cells.push_back(trimmed(cell));
        if (!row.cells.empty() && row.cells.back().empty()) row.cells.pop_back();
        rows.push_back(row);
    }
    return rows;
}

// The words of the example command, after the program's name.
std::vector<std::string> exampleArguments(const std::string& document) {
    const size_t start = document.find("```sh\npelmora-pack ");
    const size_t end = document.find('\n', start + 6);
    std::istringstream words(document.substr(start + 19, end - start - 19));
    std::vector<std::string> args;
    for (std::string word; words >> word;) args.push_back(word);
    return args;
}

uint16_t word16(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes.at(at)) |
                                 static_cast<uint8_t>(bytes.at(at + 1)) << 8);
}

uint32_t word32(const std::string& bytes, size_t at) {
    return word16(bytes, at) | static_cast<uint32_t>(word16(bytes, at + 2)) << 16;
}

std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

uint16_t dosDate(std::time_t when) {
    const std::tm t = testsupport::localCalendar(when);
    return static_cast<uint16_t>((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
}

uint16_t dosTime(std::time_t when) {
    const std::tm t = testsupport::localCalendar(when);
    return static_cast<uint16_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
}

// What the cabinet holds, in the words of the table's last column. Offsets as the cabinet
// format lays them out: a 36-byte header (no reserved areas), the folder records, the file
// records at coffFiles.
std::map<std::string, std::string> cabinetFields(const std::string& bytes,
                                                 std::time_t pictureTime) {
    std::map<std::string, std::string> fields;
    fields["CFHEADER.signature"] = bytes.substr(0, 4);
    fields["CFHEADER.reserved"] = std::to_string(word32(bytes, 4)) + " " +
                                  std::to_string(word32(bytes, 12)) + " " +
                                  std::to_string(word32(bytes, 20));
    fields["CFHEADER.cbCabinet"] =
        word32(bytes, 8) == bytes.size() ? "the file's size" : std::to_string(word32(bytes, 8));
    fields["CFHEADER.version"] = std::to_string(static_cast<uint8_t>(bytes[25])) + "." +
                                 std::to_string(static_cast<uint8_t>(bytes[24]));
    const uint16_t flags = word16(bytes, 30);
    fields["CFHEADER.flags"] = hex(flags, 4);
    const uint16_t folders = word16(bytes, 26), files = word16(bytes, 28);
    fields["CFHEADER.cFolders"] = std::to_string(folders);
    fields["CFHEADER.cFiles"] = std::to_string(files);
    fields["CFHEADER.iCabinet"] = std::to_string(word16(bytes, 34));
    if (flags != 0) return fields;  // reserved areas or a set: the offsets below do not hold
    fields["CFFOLDER.typeCompress"] = hex(word16(bytes, 36 + 6), 4);

    std::set<std::string> folderIndexes, asciiAttributes, utf8Attributes, dates;
    std::string names;
    size_t at = word32(bytes, 16);
    for (uint16_t i = 0; i < files; ++i) {
        const size_t nameEnd = bytes.find('\0', at + 16);
        const std::string name = bytes.substr(at + 16, nameEnd - at - 16);
        folderIndexes.insert(std::to_string(word16(bytes, at + 8)));
        const uint16_t attributes = word16(bytes, at + 14);
        const bool ascii = std::all_of(name.begin(), name.end(),
                                       [](char c) { return static_cast<uint8_t>(c) < 0x80; });
        (ascii ? asciiAttributes : utf8Attributes).insert(hex(attributes, 2));
        if (name.starts_with("DesktopBackground\\")) {
            const bool same = word16(bytes, at + 10) == dosDate(pictureTime) &&
                              word16(bytes, at + 12) == dosTime(pictureTime);
            dates.insert(same ? "the picture's last change" : name + " differs");
        }
        names += (names.empty() ? "" : ", ") + name;
        at = nameEnd + 1;
    }
    auto joined = [](const std::set<std::string>& values) {
        std::string text;
        for (const auto& value : values) text += (text.empty() ? "" : " | ") + value;
        return text;
    };
    fields["CFFILE.iFolder"] = joined(folderIndexes);
    fields["CFFILE.attribs (ASCII name)"] = joined(asciiAttributes);
    fields["CFFILE.attribs (name beyond ASCII)"] = joined(utf8Attributes);
    fields["CFFILE.date"] = joined(dates);
    fields["CFFILE.szName"] = names;
    return fields;
}

// The lines of each section of a theme file.
std::map<std::string, std::vector<std::string>> themeSections(const std::string& text) {
    std::map<std::string, std::vector<std::string>> sections;
    std::string current;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 2;
        if (line.starts_with("[")) {
            current = line;
        } else if (!line.empty() && !line.starts_with(";")) {
            sections[current].push_back(line);
        }
    }
    return sections;
}

class PackLayout : public ::testing::Test {
protected:
    void SetUp() override {
        document = readFile(kLayoutDocument);
        pictureTime = testsupport::localTime(2024, 10, 1, 8, 30, 0);
        for (const char* name : {"Лист.jpg", "b.jpg"}) {
            const fs::path file = scratch.writeFile(testsupport::utf8Path(name),
                                                    makertest::jpegBytes(50000, name[0]));
            testsupport::setModified(file, pictureTime);
        }
        const auto args = exampleArguments(document);
        ASSERT_FALSE(args.empty()) << "no example in " << kLayoutDocument;
        const auto run = clitest::runProgram("pelmora-pack", args, scratch.path());
        ASSERT_EQ(run.status, 0) << run.err;
        pack = scratch / "Osen.deskthemepack";
    }

    ScratchFolder scratch;
    std::string document;
    std::time_t pictureTime = 0;
    fs::path pack;
};

TEST_F(PackLayout, CabinetFieldsAreThoseOfTheTable) {
    const auto rows = tableUnder(document, "## The cabinet");
    ASSERT_GE(rows.size(), 10u);
    const auto fields = cabinetFields(readFile(pack), pictureTime);
    for (const TableRow& row : rows) {
        ASSERT_EQ(row.cells.size(), 4u) << row.cells.front();
        const std::string field = row.cells.front().substr(1, row.cells.front().find('`', 1) - 1) +
                                  row.cells.front().substr(row.cells.front().find('`', 1) + 1);
        const auto found = fields.find(field);
        ASSERT_NE(found, fields.end()) << "no such field in the pack: " << field;
        EXPECT_EQ(found->second, code(row.cells.back())) << field;
    }
}

TEST_F(PackLayout, ThemeFileLinesAreThoseOfTheTable) {
    const auto rows = tableUnder(document, "## The theme file");
    ASSERT_GE(rows.size(), 10u);
    ASSERT_EQ(testsupport::runShell("cabextract -q -d " +
                                    testsupport::shellQuote((scratch / "peer").string()) + " " +
                                    testsupport::shellQuote(pack.string()) + " >/dev/null"),
              0);
    const auto sections =
        themeSections(readFile(scratch / "peer" / testsupport::utf8Path("Осень.theme")));
    for (const TableRow& row : rows) {
        ASSERT_EQ(row.cells.size(), 4u) << row.cells.front();
        const std::string section = code(row.cells[0]);
        const std::string line = code(row.cells.back());
        const auto found = sections.find(section);
        ASSERT_NE(found, sections.end()) << "no section " << section;
        EXPECT_NE(std::find(found->second.begin(), found->second.end(), line), found->second.end())
            << line << " is not in " << section;
    }
}

}  // namespace
