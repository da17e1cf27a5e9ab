#include "PreciseTimer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>

PreciseTimer::PreciseTimer(QObject* parent)
    : QObject(parent), timer(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
    // steady_clock is CLOCK_MONOTONIC on Linux, so its time points arm the
    // timer as they are.
    static_assert(std::chrono::steady_clock::is_steady);
    if (timer.IsOpen()) {
        notifier = new QSocketNotifier(timer.Get(), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &PreciseTimer::Expired);
    } else {
        // No timer descriptor to be had: Qt's own timer, to the millisecond.
        fallback = new QTimer(this);
        fallback->setSingleShot(true);
        fallback->setTimerType(Qt::PreciseTimer);
        connect(fallback, &QTimer::timeout, this, &PreciseTimer::Fired);
    }
}

PreciseTimer::~PreciseTimer() = default;

void PreciseTimer::StartAt(std::chrono::steady_clock::time_point when) {
    if (fallback) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(when - std::chrono::steady_clock::now());
        fallback->start(std::max(wait, std::chrono::milliseconds(0)));
        return;
    }
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    itimerspec expiry{};
    // Zero would disarm the timer; a time in the past fires at once.
    const long long at = ns > 0 ? ns : 1;
    expiry.it_value.tv_sec = time_t(at / 1000000000);
    expiry.it_value.tv_nsec = long(at % 1000000000);
    timerfd_settime(timer.Get(), TFD_TIMER_ABSTIME, &expiry, nullptr);
}

void PreciseTimer::Stop() {
    if (fallback) {
        fallback->stop();
        return;
    }
    const itimerspec disarm{};
    timerfd_settime(timer.Get(), 0, &disarm, nullptr);
    uint64_t expirations;
    // An expiry not yet taken would still wake the notifier.
    while (read(timer.Get(), &expirations, sizeof expirations) > 0) {
    }
}

void PreciseTimer::Expired() {
    uint64_t expirations = 0;
    if (read(timer.Get(), &expirations, sizeof expirations) != sizeof expirations)
        return;  // stopped meanwhile
    emit Fired();
}
