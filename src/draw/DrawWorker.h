#pragma once

#include "DrawStage.h"

#include <QByteArray>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class CycleHistory;
class DrawSignals;
struct BoxPicture;

// The draw worker: one per Start, on a thread of its own. It flips the
// candidates' photos through the photo box in random order, each once per
// cycle, until its Stop comes, then moves the candidate whose photo the
// window painted last to the end of the winner list and ends.
//
// It draws a few indexes ahead and has the pool make their photos ready
// while the one before them is on display, so that big photos keep the
// pace and the window thread never decodes. It works only on the stage it
// is given, and every list operation it has the window thread carry out.
class DrawWorker {
public:
    // The shortest time a photo stays on display.
    static constexpr std::chrono::milliseconds kPause{20};

    // Starts at once. It begins drawing once predecessor (the worker of the
    // previous draw, if any) has ended. Raises "Thread creation error: %s".
    DrawWorker(DrawStage stage, std::shared_ptr<DrawSignals> predecessor);
    ~DrawWorker();  // joins
    DrawWorker(const DrawWorker&) = delete;
    DrawWorker& operator=(const DrawWorker&) = delete;

    int Number() const { return number; }
    const std::shared_ptr<DrawSignals>& Signals() const { return drawSignals; }
    // winner: the index of the candidate on display, or -1 for nobody.
    void RequestStop(int winner);
    void Abort();
    bool Finished() const;

    // Photos put on display, reported on the worker's thread: which worker,
    // which index, and its photo file.
    struct Draw {
        int worker;  // numbered from 1 in the order of starting
        int index;
        QByteArray fileName;
    };
    static void SetObserverForTesting(std::function<void(const Draw&)> observer);
    // Makes the next thread creations fail with this errno (0: never).
    static void FailCreationForTesting(int error);
    // Benchmarks stand in for the photo files, and for the time each photo
    // stays on display (given how many this draw has shown).
    using Prepare = std::function<std::shared_ptr<const BoxPicture>(const QByteArray& path)>;
    using Pace = std::function<std::chrono::nanoseconds(long shown)>;
    static void SetStandInsForTesting(Prepare prepare, Pace pace);

private:
    // A photo drawn ahead: the pool makes it ready, the worker shows it.
    struct Ahead;

    void Execute();
    void Body();
    bool Flip(const std::vector<QByteArray>& fileNames);
    std::optional<int32_t> DrawIndex(CycleHistory& history, int32_t count,
                                     std::optional<std::chrono::steady_clock::time_point> due);
    std::shared_ptr<Ahead> MakeReady(int32_t index, const QByteArray& fileName);
    void MoveWinner(int32_t winner);

    const int number;
    const DrawStage stage;
    std::shared_ptr<DrawSignals> drawSignals;
    std::shared_ptr<DrawSignals> predecessor;
    std::thread thread;
};
