// libFuzzer target: any bytes as the winner record a restart reads back.
// The reading must hold together: each winner with a draw number and a
// file name and the line it stands on, each skipped line one line of text
// saying where, and no more of them than the bytes have lines.

#include "draw/RecordReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const RecordReading reading = RecordReader::Parse(bytes);

    const qsizetype lines = bytes.count('\n') + bytes.count('\r') + 1;
    if (qsizetype(reading.winners.size()) + reading.skipped.size() > lines)
        __builtin_trap();
    for (const RecordedWinner& winner : reading.winners)
        if (winner.draw < 1 || winner.fileName.isEmpty() || winner.line < 1 || winner.line > lines)
            __builtin_trap();
    for (const QString& line : reading.skipped)
        if (!line.startsWith(QLatin1String("line ")) || line.contains(u'\n') || line.contains(u'\r'))
            __builtin_trap();
    return 0;
}
