// How many packs pelmora-extract extracts at once: what -j asks for, else one per hardware
// thread up to a few, never more than there are packs and never none.
#include <gtest/gtest.h>

#include "cli/pack_extraction.h"

namespace {

struct WorkerCountCase {
    const char* title;
    size_t jobs;  // -j; 0 when not given
    unsigned hardwareThreads;
    size_t packs;
    size_t workers;
};

class WorkerCount : public ::testing::TestWithParam<WorkerCountCase> {};

TEST_P(WorkerCount, FollowsTheCoresThePacksAndTheOption) {
    const WorkerCountCase& c = GetParam();
    TCliOptions options;
    options.Jobs = c.jobs;
    options.Packs.assign(c.packs, u"A.themepack");
    EXPECT_EQ(TPackExtraction::WorkerCount(options, c.hardwareThreads), c.workers);
}

INSTANTIATE_TEST_SUITE_P(Runs, WorkerCount,
                         ::testing::Values(WorkerCountCase{"OnePerCore", 0, 2, 108, 2},
                                           WorkerCountCase{"NoMoreThanPacks", 0, 4, 3, 3},
                                           WorkerCountCase{"OnePack", 0, 4, 1, 1},
                                           WorkerCountCase{"OneCore", 0, 1, 108, 1},
                                           WorkerCountCase{"UnknownCores", 0, 0, 108, 1},
                                           WorkerCountCase{"ManyCoresCapped", 0, 64, 108,
                                                           TPackExtraction::kMostWorkers},
                                           WorkerCountCase{"JobsOverCores", 4, 2, 108, 4},
                                           WorkerCountCase{"JobsOne", 1, 8, 108, 1},
                                           WorkerCountCase{"JobsOverPacks", 8, 2, 3, 3}),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
