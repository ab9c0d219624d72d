// pelmora-pack: makes a Windows theme pack from pictures and folders of pictures.
#include <cstdio>

#include "cli/console.h"
#include "cli/stop_signals.h"
#include "cli/text_out.h"
#include "maker/pack_command_line.h"
#include "maker/pack_making.h"

int main(int argc, char** argv) {
    TStdioTextOut out(stdout);
    TStdioTextOut err(stderr);
    const TParsedPackCommandLine parsed = ParsePackCommandLine(ProgramArguments(argc, argv));
    switch (parsed.Action) {
        case TPackAction::paHelp:
            out << PackHelpText();
            return 0;
        case TPackAction::paVersion:
            out << "pelmora-pack " PELMORA_VERSION "\n";
            return 0;
        case TPackAction::paUsageError:
            err << "pelmora-pack: " << parsed.Error << '\n' << kPackUsageLine << '\n';
            return 2;
        case TPackAction::paRun:
            break;
    }
    CatchStopSignals();
    int status;
    {
        TPackMaking making(parsed.Options, out, err, StandardErrorIsTerminal());
        status = making.Run();
    }
    // An interrupted run has discarded the unfinished pack by now.
    EndAsTheCaughtStopSignal();
    return status;
}
