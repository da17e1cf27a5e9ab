/*
 * Records a PulseAudio source by running parec into a pipe, as mono 32-bit float samples. A reader
 * thread appends each block under the mutex and wakes waiters on grown. Samples are placed on the
 * steady clock from the times their blocks arrived, so tests can wait for a moment, measure
 * between moments and save a WAV file.
 */
#include "SoundRecording.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

double MonotonicNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

SoundRecording::SoundRecording(const QByteArray& serverAddress, const QByteArray& source) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipe's write end becomes parec's stdout, while the O_CLOEXEC originals are closed in
    // parec.
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    const QByteArray server = "--server=" + serverAddress;
    const QByteArray device = "--device=" + source;
    // Blocks of 5 ms: the moment of each is known that closely.
    const char* arguments[] = {"parec", server.constData(), device.constData(), "--format=float32le",
                               "--rate=48000", "--channels=1", "--latency-msec=5", "--raw", nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, "parec", &actions, nullptr, const_cast<char**>(arguments), environ) == 0)
        child = pid;
    posix_spawn_file_actions_destroy(&actions);
    // Closing this process's write end lets read see end of file once parec exits.
    close(ends[1]);
    reader = std::thread([this, fd = ends[0]] { Read(fd); });
}

SoundRecording::~SoundRecording() {
    Stop();
}

void SoundRecording::Read(int fd) {
    // Room for 4800 float samples. The 0 to 3 bytes of a sample split across reads are moved to
    // the front for the next read.
    std::vector<char> block(4 * 4800);
    size_t pending = 0;  // bytes of a sample cut at a block's end
    for (;;) {
        const ssize_t n = read(fd, block.data() + pending, block.size() - pending);
        const double arrived = MonotonicNow();
        if (n <= 0)
            break;
        const size_t bytes = pending + size_t(n);
        // With 2 bytes pending and 4001 read, the 4003 bytes make 1000 samples, and 3 bytes are
        // carried over.
        const size_t whole = bytes / 4;
        std::lock_guard lock(mutex);
        const size_t before = samples.size();
        samples.resize(before + whole);
        std::memcpy(samples.data() + before, block.data(), whole * 4);
        // The first sample's moment is this block's arrival less the length of all samples so far;
        // the minimum keeps the least delayed estimate.
        firstMoment = std::min(firstMoment, arrived - double(samples.size()) / kRate);
        pending = bytes - whole * 4;
        std::memmove(block.data(), block.data() + whole * 4, pending);
        grown.notify_all();
    }
    close(fd);
    std::lock_guard lock(mutex);
    ended = true;
    grown.notify_all();
}

bool SoundRecording::WaitForStart(int ms) {
    std::unique_lock lock(mutex);
    // True only when samples came, not when parec ended without any.
    return grown.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !samples.empty() || ended; }) &&
           !samples.empty();
}

bool SoundRecording::WaitUntil(double seconds, int ms) {
    std::unique_lock lock(mutex);
    return grown.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        return ended || (!samples.empty() && MomentOf(long(samples.size())) >= seconds);
    }) && !samples.empty() && MomentOf(long(samples.size())) >= seconds;
}

void SoundRecording::Stop() {
    if (child > 0) {
        // When parec ends, its stdout closes, read returns 0 and the reader ends, so the join
        // below returns.
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        child = -1;
    }
    if (reader.joinable())
        reader.join();
}

long SoundRecording::SampleAt(double moment) const {
    // Rounds (moment − firstMoment) × kRate to a sample index, clamped to 0 through the count, so
    // moments outside the recording cover no samples.
    return std::clamp(long(std::lround((moment - firstMoment) * kRate)), 0L, long(samples.size()));
}

float SoundRecording::Peak(double from, double to) const {
    float peak = 0;
    for (long i = SampleAt(from); i < SampleAt(to); ++i)
        peak = std::max(peak, std::abs(samples[size_t(i)]));
    return peak;
}

double SoundRecording::FirstReaching(float level, double from, double to) const {
    for (long i = SampleAt(from); i < SampleAt(to); ++i)
        if (std::abs(samples[size_t(i)]) >= level)
            return MomentOf(i);
    return -1;
}

bool SoundRecording::Save(const QByteArray& path) const {
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto word = [&](uint32_t v, int bytes) { file.write(reinterpret_cast<const char*>(&v), bytes); };
    // A 44-byte header. The RIFF size counts the 36 header bytes after it plus the data. The
    // format is 3 (float), with one channel and 4-byte, 32-bit frames.
    const uint32_t data = uint32_t(samples.size() * 4);
    file.write("RIFF");
    word(36 + data, 4);
    file.write("WAVEfmt ");
    word(16, 4);
    word(3, 2);  // IEEE float
    word(1, 2);
    word(kRate, 4);
    word(kRate * 4, 4);
    word(4, 2);
    word(32, 2);
    file.write("data");
    word(data, 4);
    file.write(reinterpret_cast<const char*>(samples.data()), qint64(data));
    return file.error() == QFile::NoError;
}
