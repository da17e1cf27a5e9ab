/*
 * Each setter takes the mutex, changes the shared state and wakes every waiter, so a wait on wake
 * rechecks its condition at once.
 */
#include "DrawSignals.h"

void DrawSignals::RequestStop(int winnerIndex) {
    std::lock_guard lock(mutex);
    // Only the first Stop sets the winner; a later one keeps it.
    if (!stop)
        winner = winnerIndex;
    stop = true;
    wake.notify_all();
}

int DrawSignals::Winner() const {
    std::lock_guard lock(mutex);
    return winner;
}

void DrawSignals::Abort() {
    std::lock_guard lock(mutex);
    abort = true;
    wake.notify_all();
}

void DrawSignals::MarkFinished() {
    std::lock_guard lock(mutex);
    finished = true;
    wake.notify_all();
}

bool DrawSignals::Finished() const {
    std::lock_guard lock(mutex);
    return finished;
}

bool DrawSignals::WaitFinished(DrawSignals& waiter) {
    // Polls the waiter's abort: the two workers do not share a lock.
    std::unique_lock lock(mutex);
    while (!finished) {
        if (waiter.Aborted())
            return false;
        // Wakes at least every 5 ms to look at the waiter's abort, which notifies only the
        // waiter's own condition variable.
        wake.wait_for(lock, std::chrono::milliseconds(5));
    }
    return true;
}
