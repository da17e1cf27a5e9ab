#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <sys/types.h>

// A PulseAudio server of its own for a test or a benchmark, in a folder of
// its own, with no device: one null sink, 48 kHz stereo, whose monitor
// source records what the sink plays. Programs reach it through its
// address (PULSE_SERVER); nothing of the machine's own sound is touched.
// Runs as root as well, where PulseAudio only warns. It is spawned, not
// forked: ThreadSanitizer cannot follow a fork of a process with threads.
class NullSoundServer {
public:
    static constexpr char kMonitor[] = "raffle.monitor";

    // Starts it and waits until it takes connections, for up to 20 s.
    NullSoundServer();
    ~NullSoundServer();
    NullSoundServer(const NullSoundServer&) = delete;
    NullSoundServer& operator=(const NullSoundServer&) = delete;

    // It takes connections.
    bool Running() const;
    // As PULSE_SERVER takes it.
    QByteArray Address() const;
    // base with PULSE_SERVER set to this server.
    QProcessEnvironment Environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

    // SIGKILL: the server goes away as a crashed one does.
    void Kill();
    // Starts it again at the same address; whether it takes connections.
    bool Restart();

private:
    bool Launch();
    QByteArray Socket() const;

    QTemporaryDir dir;
    pid_t server = -1;
};
