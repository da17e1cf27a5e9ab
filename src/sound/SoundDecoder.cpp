/*
 * Decodes a sound with libsndfile, from a file or from bytes in memory, into a SoundClip of
 * floats. Both paths open a SNDFILE and meet in ReadWhole. It reads blocks of 4096 frames, mixes
 * three or more channels down to one, and clamps every sample to -1..1. It stops at
 * kLongestSeconds with a short fade and pads short sounds with silence. Bytes in memory are read
 * through libsndfile's virtual I/O over a QByteArray.
 */
#include "SoundDecoder.h"

#include "base/FileDescriptor.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace {

// At 48000 Hz, the fade covers 960 frames.
constexpr double kCutFadeSeconds = 0.02;

// libsndfile reading bytes held in memory.
struct MemoryFile {
    // This is a reference: the bytes must outlive the SNDFILE that reads them.
    const QByteArray& bytes;
    sf_count_t position = 0;
};

sf_count_t MemoryLength(void* user) {
    return static_cast<MemoryFile*>(user)->bytes.size();
}

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    // Offsets past either end are clamped, so position stays within 0..size.
    const sf_count_t from = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->bytes.size() : 0;
    file->position = std::clamp<sf_count_t>(from + offset, 0, file->bytes.size());
    return file->position;
}

sf_count_t MemoryRead(void* to, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    // Reads at most what is left, which is 0 once position reaches the end.
    const sf_count_t n = std::clamp<sf_count_t>(file->bytes.size() - file->position, 0, count);
    std::memcpy(to, file->bytes.constData() + file->position, size_t(n));
    file->position += n;
    return n;
}

sf_count_t MemoryWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t MemoryTell(void* user) {
    return static_cast<MemoryFile*>(user)->position;
}

using SoundFile = std::unique_ptr<SNDFILE, int (*)(SNDFILE*)>;

Failure OpenFailure() {
    // sf_strerror(nullptr) tells why the last open failed.
    return {QString::fromUtf8(sf_strerror(nullptr))};
}

// Reads the opened file to its end, or to kLongestSeconds.
Result<SoundClip> ReadWhole(SNDFILE* file, const SF_INFO& info) {
    // Bad channel counts and rates are refused before any buffer is sized from them.
    if (info.channels < 1 || info.samplerate < 1 || info.samplerate > 384000)
        return Failure{QStringLiteral("%1 channels at %2 Hz cannot be played").arg(info.channels).arg(info.samplerate)};
    const long longest = long(info.samplerate) * SoundDecoder::kLongestSeconds;
    // Three or more channels become one, the mean of them all; one or two are kept as they are.
    const int channels = info.channels <= 2 ? info.channels : 1;
    SoundClip clip;
    clip.rate = info.samplerate;
    clip.channels = channels;
    // The block is sized by the file's channel count, not the clip's.
    std::vector<float> block(size_t(4096) * size_t(info.channels));
    long frames = 0;
    bool cut = false;
    for (;;) {
        const sf_count_t read = sf_readf_float(file, block.data(), 4096);
        if (read <= 0)
            break;
        for (sf_count_t f = 0; f < read && !cut; ++f) {
            const float* frame = block.data() + f * info.channels;
            if (channels == info.channels) {
                for (int c = 0; c < channels; ++c)
                    clip.samples.push_back(std::clamp(frame[c], -1.0f, 1.0f));
            } else {
                float sum = 0;
                for (int c = 0; c < info.channels; ++c)
                    sum += frame[c];
                clip.samples.push_back(std::clamp(sum / float(info.channels), -1.0f, 1.0f));
            }
            // cut turns true at the frame that reaches longest, for example 5292000 frames at
            // 44100 Hz. The rest of the file is never read.
            cut = ++frames >= longest;
        }
        if (cut)
            break;
    }
    if (sf_error(file) != SF_ERR_NO_ERROR)
        return Failure{QString::fromUtf8(sf_strerror(file))};
    if (frames == 0)
        return Failure{QStringLiteral("no sound in it")};
    if (cut) {
        // The last frame gets gain 0, and the frame f places before it gets f/fade, so the level
        // rises linearly back towards full.
        const long fade = std::min(frames, long(kCutFadeSeconds * clip.rate));
        for (long f = 0; f < fade; ++f)
            for (int c = 0; c < channels; ++c)
                clip.samples[size_t((frames - 1 - f) * channels + c)] *= float(f) / float(fade);
    }
    // At 44100 Hz this is 4410 frames, so a sound of 1000 frames gets 3410 frames of silence.
    const long shortest = long(std::ceil(SoundDecoder::kShortestSeconds * clip.rate));
    if (frames < shortest)
        clip.samples.resize(size_t(shortest * channels), 0.0f);
    return clip;
}

}  // namespace

Result<SoundClip> SoundDecoder::DecodeFile(const QByteArray& path) {
    // Not blocking: a FIFO named like a sound would wait for a writer.
    FileDescriptor fd(open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen())
        return Failure{QString::fromLocal8Bit(strerror(errno)), errno};
    struct stat st;
    if (fstat(fd.Get(), &st) != 0)
        return Failure{QString::fromLocal8Bit(strerror(errno)), errno};
    // The type is checked on the open descriptor, so the file decoded is the one that was checked.
    if (!S_ISREG(st.st_mode))
        return Failure{QStringLiteral("not a regular file")};
    SF_INFO info{};
    // The descriptor stays fd's to close.
    const SoundFile file(sf_open_fd(fd.Get(), SFM_READ, &info, SF_FALSE), sf_close);
    if (!file)
        return OpenFailure();
    return ReadWhole(file.get(), info);
}

Result<SoundClip> SoundDecoder::DecodeBytes(const QByteArray& bytes) {
    // memory is declared before file, so it outlives the SNDFILE reading it.
    MemoryFile memory{bytes};
    SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    SF_INFO info{};
    const SoundFile file(sf_open_virtual(&io, SFM_READ, &info, &memory), sf_close);
    if (!file)
        return OpenFailure();
    return ReadWhole(file.get(), info);
}
