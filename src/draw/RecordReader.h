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
    // The photo's file name byte for byte, where the record holds it: a
    // name that is no UTF-8, which two files may share as text. Empty
    // otherwise: the text is the name's UTF-8.
    QByteArray fileNameBytes;
    // The record the line was read from (ReadTogether); empty after Parse.
    QByteArray recordPath;

    // Whether the line takes the win of the winner of draw back: the winner
    // is no candidate, and the place is free again.
    bool Voids() const;
    // Whether the line names the same photo file as other: by its bytes
    // where both lines hold them, else by the name as text.
    bool SamePhoto(const RecordedWinner& other) const;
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
// under a four-column header, and any fields after the sixth passed over.
// A line cut short at the end (a crash while writing, a full disk) or
// damaged is passed over and named in skipped.
//
// Lines written since they carry a check field end in it (after the six,
// and after the file name's bytes where the line holds them): a line
// counts only with its check whole. Once a line with a check has come,
// every later line must have one: a line without is one the writing never
// finished, though its fields may look whole (a void cut before its
// status would read as a win). Lines before the first check (an older
// version's, or a record whose check column someone removed) are read as
// they always were. Holds no state: any thread.
class RecordReader {
public:
    // Never fails: whatever the bytes, a reading.
    static RecordReading Parse(const QByteArray& bytes);

    // Reads the file at path, a regular file only, and never changes it. A
    // missing file reads as empty.
    static Result<RecordReading> Read(const QByteArray& path);

    // The records at paths as one, each line once: the folder's record and
    // its fallback, where the lines went once the folder took no more. The
    // lines keep each record's order, woven together by draw number, the
    // first record's line first at the same draw; a line that two records
    // both hold (written to the fallback after the folder's write seemed to
    // fail) counts once. Each line passed over, and each record that
    // cannot be read, is in skipped after its record's path and ": ".
    static RecordReading ReadTogether(const std::vector<QByteArray>& paths);
};
