// Where the command line's text goes: standard output or standard error, or a string in a
// test. C stdio underneath, not C++ streams: setting up the streams' locales is a tenth of a
// millisecond at every start, a noticeable share of a run on a small pack.
#pragma once

#include <concepts>
#include <cstdio>
#include <string>
#include <string_view>

class TTextOut {
public:
    virtual ~TTextOut() = default;
    virtual void Write(std::string_view text) = 0;
    // Hands what was written on to where it goes (the terminal, a pipe) now.
    virtual void Flush() {}

    TTextOut& operator<<(std::string_view text) {
        Write(text);
        return *this;
    }
    TTextOut& operator<<(char c) {
        Write(std::string_view(&c, 1));
        return *this;
    }
    template <std::integral Number>
    requires(!std::same_as<Number, char> && !std::same_as<Number, bool>) TTextOut& operator<<(
        Number number) {
        Write(std::to_string(number));
        return *this;
    }
};

// A C stream: stdout or stderr.
class TStdioTextOut final : public TTextOut {
public:
    explicit TStdioTextOut(std::FILE* file) : FFile(file) {}
    void Write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), FFile); }
    void Flush() override { std::fflush(FFile); }

private:
    std::FILE* FFile;
};

// Keeps the text, for tests.
class TStringTextOut final : public TTextOut {
public:
    void Write(std::string_view text) override { FText.append(text); }
    const std::string& str() const { return FText; }

private:
    std::string FText;
};
