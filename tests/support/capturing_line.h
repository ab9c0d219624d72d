// How this system's shell runs a command with its output captured into files "out" and "err"
// of a scratch folder: the one platform piece of runCaptured.
#pragma once

#include <string>

#include "support/scratch_folder.h"

namespace testsupport {

std::string capturingLine(const std::string& command, int timeoutSeconds,
                          const ScratchFolder& scratch);

}  // namespace testsupport
