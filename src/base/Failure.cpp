/*
 * Writes operator lines to stderr: each one prefixed, in one fwrite.
 */
#include "Failure.h"

#include <cstdio>

void SayOnStderr(const QByteArray& line) {
    WriteToStderr("photo-raffle: " + line + '\n');
}

void WriteToStderr(const QByteArray& text) {
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
}
