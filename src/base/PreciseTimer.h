#pragma once

#include "FileDescriptor.h"

#include <QObject>

#include <chrono>

class QSocketNotifier;
class QTimer;

// A one-shot timer of the thread it lives on that fires at a point of the
// monotonic clock, to the microsecond: Qt's own timers wait in whole
// milliseconds under the GLib event loop, which would add up to a
// millisecond to every photo's time on display.
class PreciseTimer : public QObject {
    Q_OBJECT
public:
    explicit PreciseTimer(QObject* parent = nullptr);
    ~PreciseTimer() override;

    // Fires once at when (at once if it has passed); replaces any earlier start.
    void StartAt(std::chrono::steady_clock::time_point when);
    void Stop();

signals:
    void Fired();

private:
    void Expired();

    FileDescriptor timer;
    QSocketNotifier* notifier = nullptr;
    QTimer* fallback = nullptr;
};
