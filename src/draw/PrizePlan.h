#pragma once

#include "base/Failure.h"

#include <QByteArray>
#include <QString>

#include <vector>

// One prize of the evening: its name ("三等奖"), how many win it, and
// what it is ("蓝牙音箱"), which may be left out.
struct Prize {
    QString name;
    int places = 0;
    QString what;
};

// The evening's prizes in drawing order, from prizes.csv in the photo
// folder, so that a copy of the folder carries them. One prize a line:
// name, places and, if wanted, what the prize is; a first line is a header
// when its places are a word for them (名额, places, ...) or nothing in it
// reads as a number; blank lines and lines starting with '#' are passed
// over. Read like the winner record, as a spreadsheet
// program saves it (see SpreadsheetCsv). Without the file, the plan is
// empty and the raffle draws without prizes. A plan that cannot be used
// is refused whole, never half taken. Holds no state beyond its prizes:
// any thread.
class PrizePlan {
public:
    static constexpr char kFileName[] = "prizes.csv";
    static constexpr int kPlacesAtMost = 100000;

    std::vector<Prize> prizes;

    bool Empty() const { return prizes.empty(); }

    // The plan in bytes, or what is wrong with it, on one line and naming
    // the line: "line 4: places \"3.5\" is not a whole number from 1 to
    // 100000" (a line break in a quoted name shows as '?'). A name twice,
    // an empty name, places out of range, a field more than three, text in
    // no encoding or a quote left open are refused; so is a file that
    // lists no prize, and one holding NUL bytes ("not a text file").
    static Result<PrizePlan> Parse(const QByteArray& bytes);

    // The plan in photoFolder (ending in '/'), its name in any letter case
    // (Prizes.csv), as photos are found: empty where there is none; refused
    // with the file's path before what is wrong, "<path>: line 4: ...", or
    // why it cannot be read, "<path>: Permission denied", a symbolic link
    // to a missing file included. Two names differing only in letter case
    // are refused as ambiguous. Never changes the file, and never blocks on
    // a named pipe.
    static Result<PrizePlan> Read(const QByteArray& photoFolder);
};
