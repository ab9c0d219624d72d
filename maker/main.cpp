// pelmora-pack: makes a Windows theme pack from pictures and folders of pictures.
#include <iostream>

#include "cli/console.h"
#include "cli/stop_signals.h"
#include "maker/pack_command_line.h"
#include "maker/pack_making.h"

int main(int argc, char** argv) {
    const TParsedPackCommandLine parsed = ParsePackCommandLine(ProgramArguments(argc, argv));
    switch (parsed.Action) {
        case TPackAction::paHelp:
            std::cout << PackHelpText();
            return 0;
        case TPackAction::paVersion:
            std::cout << "pelmora-pack " PELMORA_VERSION "\n";
            return 0;
        case TPackAction::paUsageError:
            std::cerr << "pelmora-pack: " << parsed.Error << '\n' << kPackUsageLine << '\n';
            return 2;
        case TPackAction::paRun:
            break;
    }
    CatchStopSignals();
    int status;
    {
        TPackMaking making(parsed.Options, std::cout, std::cerr, StandardErrorIsTerminal());
        status = making.Run();
    }
    // An interrupted run has discarded the unfinished pack by now.
    EndAsTheCaughtStopSignal();
    return status;
}
