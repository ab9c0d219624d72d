// pelmora-extract: pulls the wallpapers out of theme packs from the command line.
#include <cstdio>

#include "cli/backgrounds_command.h"
#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/pack_extraction.h"
#include "cli/spotlight_command.h"
#include "cli/stop_signals.h"
#include "cli/text_out.h"
#include "spotlight/spotlight_harvest.h"

int main(int argc, char** argv) {
    TStdioTextOut out(stdout);
    TStdioTextOut err(stderr);
    const TParsedCommandLine parsed = ParseCommandLine(ProgramArguments(argc, argv));
    switch (parsed.Action) {
        case TCliAction::caHelp:
            out << HelpText();
            return 0;
        case TCliAction::caVersion:
            out << "pelmora-extract " PELMORA_VERSION "\n";
            return 0;
        case TCliAction::caUsageError:
            err << "pelmora-extract: " << parsed.Error << '\n' << kUsageLine << '\n';
            return 2;
        case TCliAction::caRun:
            break;
    }
    CatchStopSignals();
    if (parsed.Options.Forget) {
        const int status =
            TBackgroundsCommand(parsed.Options, out, err).Forget(parsed.Options.Packs);
        EndAsTheCaughtStopSignal();
        return status;
    }
    int status;
    if (parsed.Options.Spotlight) {
        status = RunSpotlightHarvest(parsed.Options.Quiet, out, err, SystemMounts());
    } else {
        TPackExtraction extraction(parsed.Options, out, err, StandardErrorIsTerminal());
        status = extraction.Run();
    }
    // An interrupted run has discarded its unfinished member (or picture) by now.
    EndAsTheCaughtStopSignal();
    return status;
}
