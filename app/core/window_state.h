// What the window shows of the extraction: the status label, its tooltip and the progress bar.
// A view draws a state as it is, the label and the tooltip as plain text.
#pragma once

#include <cstdint>
#include <string>

#include "app/core/extraction_run.h"
#include "app/core/window_texts.h"

struct TWindowState {
    std::u16string Label = kInitialStatus;
    std::u16string ToolTip;  // empty: none
    uint8_t Bar = 0;         // 0 to 100
    bool operator==(const TWindowState&) const = default;
};

// The state after one report of the run, applied in the order the run issued them:
// - a reset empties the label and the bar;
// - a progress report shows "name...N%" and sets the bar to N;
// - a pack that failed shows "name... failed";
// - once the queue is drained the label reads "Complete!" (or how many packs failed, each
//   named with its failed members in the tooltip) and the bar is full.
// Every report takes away the previous tooltip.
TWindowState Apply(const TWindowState& before, const TRunReport& report);
