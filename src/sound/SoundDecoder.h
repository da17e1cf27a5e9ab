#pragma once

#include "SoundClip.h"
#include "base/Failure.h"

#include <QByteArray>

// Decodes a sound file whole, before it is needed: WAV, MP3 or Ogg Vorbis
// (and whatever else libsndfile reads), through libsndfile. More than two
// channels are mixed down to one; a sound longer than kLongestSeconds is
// cut there, fading out over its last milliseconds so that the cut makes
// no click; one shorter than kShortestSeconds is padded with silence, so
// that a sound server that waits for a little sound before it plays does
// not wait for ever.
class SoundDecoder {
public:
    static constexpr int kLongestSeconds = 120;
    static constexpr double kShortestSeconds = 0.1;

    // A file that is not a regular file (a folder, a FIFO) is refused
    // without being read.
    static Result<SoundClip> DecodeFile(const QByteArray& path);
    static Result<SoundClip> DecodeBytes(const QByteArray& bytes);
};
