#include "app/core/window_state.h"

#include <algorithm>

namespace {

uint8_t barPosition(int32_t percent) {
    return static_cast<uint8_t>(std::clamp<int32_t>(percent, 0, 100));
}

}  // namespace

TWindowState Apply(const TWindowState& before, const TRunReport& report) {
    TWindowState after = before;
    after.ToolTip.clear();
    switch (report.Kind) {
        case TRunReport::TKind::rkReset:
            after.Label.clear();
            after.Bar = 0;
            return after;
        case TRunReport::TKind::rkProgress:
            after.Bar = barPosition(report.Progress);
            after.Label = StatusText::Progress(report.Name, report.Progress);
            break;
        case TRunReport::TKind::rkPackDone:
            if (report.Failed) after.Label = StatusText::Failed(report.Name);
            break;
    }
    if (report.QueueDrained) {
        const size_t failed = report.Failures ? report.Failures->size() : 0;
        after.Label = StatusText::Complete(failed);
        if (failed) after.ToolTip = StatusText::FailureList(*report.Failures);
        // Once the queue is done the bar is full, also when its last pack failed.
        after.Bar = 100;
    }
    return after;
}
