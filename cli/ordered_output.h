// What the packs of one run say (their lines on standard output and error, the progress bar,
// and work that must follow a pack in command-line order, such as its background
// registration), printed pack by pack in command-line order however many packs are extracted
// at once. Each pack's part is printed as soon as every earlier pack's part is, and the lines
// of two packs never mix. The progress bar follows the earliest pack that is not done.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cli/progress_bar.h"
#include "cli/text_out.h"

class TOrderedOutput {
public:
    // With printAtOnce, every call prints (or runs) what it is given on the spot, on the
    // calling thread: for a run that does one pack after the other on one thread. Otherwise
    // the calls only keep what they are given, from any thread, and PrintInOrder prints it.
    TOrderedOutput(size_t packs, TTextOut& out, TTextOut& err, TProgressBar& bar, bool printAtOnce);

    // What pack (its index on the command line) says. Out's text goes to standard output,
    // flushed when flush is set; Err's to standard error, always flushed, the bar taken away
    // first.
    void Out(size_t pack, std::string text, bool flush = true);
    void Err(size_t pack, std::string text);
    // Draws the bar for the pack; takes it away again.
    void ShowProgress(size_t pack, std::string label, int percent);
    void ClearProgress(size_t pack);
    // Work to do once everything the pack said before is printed, on the printing thread.
    void Then(size_t pack, std::function<void()> work);
    // The pack has said all it will (also for a pack never started). Each pack once.
    void Finished(size_t pack);

    // Prints every pack's part in order, waiting for each pack until it is finished. Returns
    // once the last is printed. Only for a run that does not print at once.
    void PrintInOrder();

private:
    enum class TKind { kOut, kOutFlushed, kErr, kShow, kClear, kThen };
    struct TEvent {
        TKind Kind;
        std::string Text;
        int Percent = 0;
        std::function<void()> Work;
    };
    struct TPackPart {
        std::vector<TEvent> Events;
        bool Finished = false;
    };

    void add(size_t pack, TEvent event);
    // Prints events; a bar drawn for a pack that is no longer running, or drawn again before
    // anything else is printed, is not drawn at all.
    void print(std::vector<TEvent>& events, bool running);

    TTextOut& FOut;
    TTextOut& FErr;
    TProgressBar& FBar;
    const bool FPrintAtOnce;
    std::mutex FLock;  // guards FParts
    std::condition_variable FChanged;
    std::vector<TPackPart> FParts;
};
