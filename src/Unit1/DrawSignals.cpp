/*
 * Stop, abort and finish flags shared between threads, each set under one mutex and followed by
 * notify_all, so a thread waiting in Pause or WaitFinished wakes at once.
 */
#include "DrawSignals.h"

void DrawSignals::RequestStop() {
    std::lock_guard lock(mutex_);
    stop_ = true;
    wake_.notify_all();
}

void DrawSignals::Abort() {
    std::lock_guard lock(mutex_);
    abort_ = true;
    wake_.notify_all();
}

void DrawSignals::MarkFinished() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    wake_.notify_all();
}

bool DrawSignals::Finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

bool DrawSignals::WaitFinished(DrawSignals& waiter) {
    // Polls the waiter's abort: the two workers do not share a lock.
    std::unique_lock lock(mutex_);
    while (!finished_) {
        if (waiter.Aborted())
            return false;
        // Wakes on this object's notify or after 5 ms, so an abort on the waiter is noticed within
        // about that long.
        wake_.wait_for(lock, std::chrono::milliseconds(5));
    }
    return true;
}

void DrawSignals::Pause(std::chrono::milliseconds pause) {
    std::unique_lock lock(mutex_);
    // Returns early once a stop is requested, since RequestStop's notify wakes this wait before
    // the pause runs out.
    wake_.wait_for(lock, pause, [this] { return StopRequested(); });
}

std::mutex& DrawSignals::HandOff() {
    // One mutex for the whole process, shared by every instance.
    static std::mutex handOff;
    return handOff;
}
