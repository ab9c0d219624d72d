#include "support/process.h"

#include "support/capturing_line.h"
#include "support/files.h"
#include "support/scratch_folder.h"

namespace testsupport {

ProcessRun runCaptured(const std::string& command, int timeoutSeconds) {
    ScratchFolder scratch;
    ProcessRun run;
    run.status = runShell(capturingLine(command, timeoutSeconds, scratch));
    run.out = readFile(scratch / "out");
    run.err = readFile(scratch / "err");
    return run;
}

}  // namespace testsupport
