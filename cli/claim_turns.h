// The order in which the packs of a run that are extracted at once claim their folders: the
// order of the command line, so that the names and numbers they get ("Autumn (2)") are those
// a run of one pack after the other gives. A pack waits for its turn only where it claims (or
// decides it will not), so everything before that point (opening the pack, reading its
// member list) and after it (writing its members) runs at the same time as other packs.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

class TClaimTurns {
public:
    // Returns once every pack before this one (by index) has passed.
    void WaitFor(size_t pack) {
        std::unique_lock lock(FLock);
        FTurnChanged.wait(lock, [&] { return FTurn >= pack; });
    }
    // Passes the pack's turn on, once it has come.
    void Pass(size_t pack) {
        {
            std::unique_lock lock(FLock);
            FTurnChanged.wait(lock, [&] { return FTurn >= pack; });
            if (FTurn == pack) FTurn = pack + 1;
        }
        FTurnChanged.notify_all();
    }

private:
    std::mutex FLock;
    std::condition_variable FTurnChanged;
    size_t FTurn = 0;  // the first pack that has not passed
};

// One pack's turn, passed on at the latest when it ends (however the pack ends), so that no
// later pack waits for ever.
class TClaimTurn {
public:
    TClaimTurn(TClaimTurns& turns, size_t pack) : FTurns(turns), FPack(pack) {}
    ~TClaimTurn() { Pass(); }
    TClaimTurn(const TClaimTurn&) = delete;
    TClaimTurn& operator=(const TClaimTurn&) = delete;

    void Wait() { FTurns.WaitFor(FPack); }
    void Pass() {
        if (FPassed) return;
        FPassed = true;
        FTurns.Pass(FPack);
    }

private:
    TClaimTurns& FTurns;
    size_t FPack;
    bool FPassed = false;
};
