// The peer tools that tests compare our output with or make fixtures with: cabextract, 7zz and
// gcab. A user who builds and tests Pelmora may lack them, so a test that needs a missing one
// is skipped, saying which tool is missing and which package brings it; with
// PELMORA_REQUIRE_PEER_TOOLS set (CI sets it) the test fails instead, so that no check is lost
// there without a word.
#pragma once

#include <initializer_list>
#include <string>

#include "support/cabinet_maker.h"

namespace testsupport {

// The tool a maker runs, or nullptr when it is our own cabtool (on Windows always: our cabtool
// stands in for gcab there).
const char* peerToolOf(CabMaker maker);

// Empty when every named tool (nullptr: none) is on the PATH; otherwise the reason to give,
// starting with "peer tool missing: ".
std::string missingPeerTools(std::initializer_list<const char*> tools);

// Whether a missing peer tool fails a test rather than skipping it (PELMORA_REQUIRE_PEER_TOOLS
// is set and not "0").
bool peerToolsRequired();

}  // namespace testsupport

// For GoogleTest programs: skips (or, where peer tools are required, fails) the test unless
// every named tool is there. Used at the start of a test body or in a fixture's SetUp.
#define PELMORA_NEEDS_PEER_TOOLS(...)                                                           \
    do {                                                                                        \
        const std::string pelmoraMissingTools = ::testsupport::missingPeerTools({__VA_ARGS__}); \
        if (!pelmoraMissingTools.empty()) {                                                     \
            if (::testsupport::peerToolsRequired()) FAIL() << pelmoraMissingTools;              \
            GTEST_SKIP() << pelmoraMissingTools;                                                \
        }                                                                                       \
    } while (false)
