#pragma once

#include "DrawStage.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <thread>

class DrawSignals;

// The draw worker: one per Start, on a thread of its own. It flips the
// candidates' photos through the photo box in random order, each once per
// cycle, until its Stop comes, then moves the candidate on display to the
// end of the winner list and ends. It works only on the stage it is given,
// and every list operation it has the window thread carry out for it.
class DrawWorker {
public:
    static constexpr int kPauseMs = 20;

    // Starts at once. It begins drawing once predecessor (the worker of the
    // previous draw, if any) has ended. Raises "Thread creation error: %s".
    DrawWorker(DrawStage stage, std::shared_ptr<DrawSignals> predecessor);
    ~DrawWorker();  // joins
    DrawWorker(const DrawWorker&) = delete;
    DrawWorker& operator=(const DrawWorker&) = delete;

    const std::shared_ptr<DrawSignals>& Signals() const { return drawSignals; }
    void RequestStop();
    void Abort();
    bool Finished() const;

    // Accepted draws, reported on the worker's thread: which worker, which
    // index, and the photo file it is about to load.
    struct Draw {
        int worker;  // numbered from 1 in the order of starting
        int index;
        QByteArray fileName;
    };
    static void SetObserverForTesting(std::function<void(const Draw&)> observer);
    // Makes the next thread creations fail with this errno (0: never).
    static void FailCreationForTesting(int error);

private:
    void Execute();
    void Body();

    const int number;
    const DrawStage stage;
    std::shared_ptr<DrawSignals> drawSignals;
    std::shared_ptr<DrawSignals> predecessor;
    std::thread thread;
};
