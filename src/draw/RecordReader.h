#pragma once

#include "base/Failure.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// One line of the winner record.
struct RecordedWinner {
    int line = 0;  // where it stands in the file, from 1
    QString time;  // as written, e.g. 2026-12-13T20:15:03+08:00
    int draw = 0;
    QString name;
    QString fileName;  // the photo's file name as text
    QString prize;     // empty without a plan
    QString status;    // empty for a winner
    // The line voids the winner of draw `draw`, recorded before.
    bool Voids() const;
};

// What a winner record holds: its winners in the file's order, and for each
// line passed over one line saying where and why, never whose (names may
// hold line breaks), e.g. "line 7: cut short".
struct RecordReading {
    std::vector<RecordedWinner> winners;
    QStringList skipped;
};

// Reads a winner record back, as WinnerRecord writes it or as a
// spreadsheet program saves it again: UTF-8 with or without a byte-order
// mark, or GBK, line by line; UTF-8 read as Latin-1 and saved as UTF-8
// again; CRLF, LF or CR line ends; fields quoted or not; the header line
// there or not. A line cut short at the end (a crash while writing)
// or damaged is passed over and named in skipped. Holds no state: any
// thread.
class RecordReader {
public:
    // Never fails: whatever the bytes, a reading.
    static RecordReading Parse(const QByteArray& bytes);

    // Reads the file at path, a regular file only, and never changes it. A
    // missing file reads as empty.
    static Result<RecordReading> Read(const QByteArray& path);
};
