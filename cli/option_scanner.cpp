#include "cli/option_scanner.h"

#include "util/utf16_text.h"

namespace {

class Scanner {
public:
    Scanner(const std::vector<std::u16string>& args, std::span<const TOptionSpec> options)
        : args_(args), options_(options) {}

    TScannedCommandLine scan() {
        bool optionsEnded = false;
        while (next_ < args_.size() && result_.Error.empty()) {
            const std::u16string& arg = args_[next_++];
            if (optionsEnded || arg.size() < 2 || arg[0] != u'-') {
                result_.Words.push_back({nullptr, arg, {}});
            } else if (arg == u"--") {
                optionsEnded = true;
            } else if (arg.starts_with(u"--")) {
                scanLong(arg.substr(2));
            } else {
                scanShortGroup(arg);
            }
        }
        return std::move(result_);
    }

private:
    const TOptionSpec* findShort(char16_t name) const {
        for (const TOptionSpec& option : options_) {
            if (option.ShortName != 0 && option.ShortName == name) return &option;
        }
        return nullptr;
    }

    const TOptionSpec* findLong(std::u16string_view name) const {
        for (const TOptionSpec& option : options_) {
            if (name == option.LongName) return &option;
        }
        return nullptr;
    }

    void scanLong(const std::u16string& body) {
        const size_t equals = body.find(u'=');
        const std::u16string name = body.substr(0, equals);
        const std::string shown = "--" + utf16ToUtf8(name);
        const TOptionSpec* option = findLong(name);
        if (!option) {
            result_.Error = "unknown option " + shown;
        } else if (equals == std::u16string::npos) {
            take(*option, nullptr, shown);
        } else if (!option->TakesValue) {
            result_.Error = "option " + shown + " takes no value";
        } else {
            const std::u16string value = body.substr(equals + 1);
            take(*option, &value, shown);
        }
    }

    void scanShortGroup(const std::u16string& arg) {
        for (size_t i = 1; i < arg.size() && result_.Error.empty(); ++i) {
            // Appended rather than "-" + text: GCC 12 at -O3 sees a false overlap in the latter.
            std::string shown(1, '-');
            shown += utf16ToUtf8(arg.substr(i, 1));
            const TOptionSpec* option = findShort(arg[i]);
            if (!option) {
                result_.Error = "unknown option " + shown;
                return;
            }
            if (option->TakesValue && i + 1 < arg.size()) {
                const std::u16string value = arg.substr(i + 1);
                take(*option, &value, shown);
                return;
            }
            take(*option, nullptr, shown);
        }
    }

    // An option with its value: the one given, or else (when it takes one) the next word.
    void take(const TOptionSpec& option, const std::u16string* value, const std::string& shown) {
        std::u16string taken;
        if (option.TakesValue) {
            if (!value && next_ < args_.size()) value = &args_[next_++];
            if (!value || value->empty()) {
                result_.Error = "option " + shown + " needs a value";
                return;
            }
            taken = *value;
        }
        result_.Words.push_back({&option, std::move(taken), shown});
    }

    const std::vector<std::u16string>& args_;
    std::span<const TOptionSpec> options_;
    size_t next_ = 0;
    TScannedCommandLine result_;
};

}  // namespace

TScannedCommandLine ScanCommandLine(const std::vector<std::u16string>& args,
                                    std::span<const TOptionSpec> options) {
    return Scanner(args, options).scan();
}
