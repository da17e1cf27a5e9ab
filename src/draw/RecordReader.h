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
    QString prize;     // empty without a prize plan, and in a record from before prizes
    QString status;    // empty for a win

    // Whether the line takes the win of the winner of draw back: the winner
    // is no candidate, and the place is free again.
    bool Voids() const;
};

// What a winner record holds: its winners in the file's order, and for each
// line passed over one line saying where and why, never whose (names may
// hold line breaks), e.g. "line 7: cut short".
struct RecordReading {
    std::vector<RecordedWinner> winners;
    QStringList skipped;

    // How many of the winners still stand: each void line takes back the
    // latest win of its draw by the same photo that no earlier void took.
    int Standing() const;
};

// Reads a winner record back, as WinnerRecord writes it or as a
// spreadsheet program saves it again: UTF-8 with or without a byte-order
// mark, or GBK, line by line; UTF-8 read as Latin-1 and saved as UTF-8
// again; CRLF, LF or CR line ends; fields quoted or not; the header line
// there or not; lines of four fields (before prizes), or of six, also
// under a four-column header, and any fields after the sixth passed over. A line cut short at the end (a crash while writing)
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
