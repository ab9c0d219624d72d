// The shape of a command line that pelmora-extract and pelmora-pack share: short flags that
// group ("-aq"), a value attached ("-dDIR", "--mask=M") or in the next word, "--" ending the
// options, and every other word (one without a leading "-", or "-" alone) an operand.
#pragma once

#include <span>
#include <string>
#include <vector>

struct TOptionSpec {
    int Id;                    // the caller's name for the option
    char16_t ShortName;        // 0 when it has a long form only
    const char16_t* LongName;  // "directory" for --directory
    bool TakesValue;
};

struct TScannedWord {
    const TOptionSpec* Option = nullptr;  // null for an operand
    std::u16string Value;                 // the option's value, or the operand
    std::string Shown;                    // the option as it was written: "-d", "--mask"
};

struct TScannedCommandLine {
    // The options and operands in their order, up to the first misuse.
    std::vector<TScannedWord> Words;
    // The first misuse, empty when none: an unknown option, a value missing or empty, or a
    // value given to a flag. A caller that answers --help before the misuse may ignore it.
    std::string Error;
};

TScannedCommandLine ScanCommandLine(const std::vector<std::u16string>& args,
                                    std::span<const TOptionSpec> options);
