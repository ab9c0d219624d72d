#include "cli/ordered_output.h"

#include <utility>

TOrderedOutput::TOrderedOutput(size_t packs, TTextOut& out, TTextOut& err, TProgressBar& bar,
                               bool printAtOnce)
    : FOut(out), FErr(err), FBar(bar), FPrintAtOnce(printAtOnce), FParts(packs) {}

void TOrderedOutput::Out(size_t pack, std::string text, bool flush) {
    add(pack, {flush ? TKind::kOutFlushed : TKind::kOut, std::move(text), 0, {}});
}

void TOrderedOutput::Err(size_t pack, std::string text) {
    add(pack, {TKind::kErr, std::move(text), 0, {}});
}

void TOrderedOutput::ShowProgress(size_t pack, std::string label, int percent) {
    add(pack, {TKind::kShow, std::move(label), percent, {}});
}

void TOrderedOutput::ClearProgress(size_t pack) {
    add(pack, {TKind::kClear, {}, 0, {}});
}

void TOrderedOutput::Then(size_t pack, std::function<void()> work) {
    add(pack, {TKind::kThen, {}, 0, std::move(work)});
}

void TOrderedOutput::Finished(size_t pack) {
    if (FPrintAtOnce) return;
    {
        const std::lock_guard lock(FLock);
        FParts[pack].Finished = true;
    }
    FChanged.notify_all();
}

void TOrderedOutput::add(size_t pack, TEvent event) {
    if (FPrintAtOnce) {
        std::vector<TEvent> events;
        events.push_back(std::move(event));
        print(events, true);
        return;
    }
    {
        const std::lock_guard lock(FLock);
        FParts[pack].Events.push_back(std::move(event));
    }
    FChanged.notify_all();
}

void TOrderedOutput::PrintInOrder() {
    for (TPackPart& part : FParts) {
        for (;;) {
            std::vector<TEvent> events;
            bool finished = false;
            {
                std::unique_lock lock(FLock);
                FChanged.wait(lock, [&] { return !part.Events.empty() || part.Finished; });
                // Work done here may still add to a finished pack's part: it is printed too.
                if (part.Events.empty()) break;
                events.swap(part.Events);
                finished = part.Finished;
            }
            print(events, !finished);
        }
    }
    FBar.Clear();
}

void TOrderedOutput::print(std::vector<TEvent>& events, bool running) {
    for (size_t i = 0; i < events.size(); ++i) {
        TEvent& event = events[i];
        switch (event.Kind) {
            case TKind::kOut:
                FOut << event.Text;
                break;
            case TKind::kOutFlushed:
                FOut << event.Text;
                FOut.Flush();
                break;
            case TKind::kErr:
                FBar.Clear();
                FOut.Flush();
                FErr << event.Text;
                FErr.Flush();
                break;
            case TKind::kShow:
                if (running && (i + 1 == events.size() || events[i + 1].Kind != TKind::kShow))
                    FBar.Show(event.Text, event.Percent);
                break;
            case TKind::kClear:
                FBar.Clear();
                break;
            case TKind::kThen:
                event.Work();
                break;
        }
    }
}
