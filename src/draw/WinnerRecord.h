#pragma once

#include "base/Failure.h"

#include <QByteArray>
#include <QString>

class QDateTime;

// The evening's winners on disk: one line per winner appended to
// winners.csv in the photo folder as the winner moves, so that the result
// outlives the window. Where the photo folder takes no writing, the record
// goes to the user's state folder instead, and stays there for the run.
// One per run, owned by the draw's model; after the model's first Start,
// used only on the record's own thread.
class WinnerRecord {
public:
    static constexpr char kFileName[] = "winners.csv";
    // A record begun by an older version keeps its four-column header: the
    // lines appended to it have six fields all the same, which spreadsheet
    // programs show in columns of their own, and the reader takes.
    static constexpr char kHeader[] = "时间,轮次,姓名,文件名,奖项,状态";
    // The status of a line that takes a winner's win back: the time is the
    // voiding's, the rest the winner's line as it was.
    static constexpr char kVoided[] = "作废";
    // What a spreadsheet program reads as the start of a formula: a name or
    // file name that starts with one is written after an apostrophe.
    static constexpr char kFormulaStarts[] = "=+-@\t\r";

    // photoFolder ends in '/'. Touches nothing on disk.
    explicit WinnerRecord(QByteArray photoFolder);
    WinnerRecord(const WinnerRecord&) = delete;
    WinnerRecord& operator=(const WinnerRecord&) = delete;

    // Appends the winner of draw drawNumber, named name, whose photo is the
    // file fileName, who won prize (empty without a prize plan), with the
    // line's status (empty for a win, kVoided for a void), and syncs the
    // line to disk before returning. Blocks on nothing but the disk. When
    // neither place takes the line, gives why for each, on one line with no
    // name in it (names may hold line breaks).
    Result<void> Append(int drawNumber, const QString& name, const QByteArray& fileName, const QString& prize = {},
                        const QString& status = {});

    // Where the last line went (empty before the first).
    QByteArray Path() const;

    // The record a raffle on photoFolder left behind: winners.csv in the
    // folder when it is there, else the newest of the folder's records in
    // the state folder; empty when there is none.
    static QByteArray Existing(const QByteArray& photoFolder);
    // The lines from now on go on into the record at path, wherever it is:
    // one record for the evening, also after a restart.
    void ContinueIn(const QByteArray& path);

    // Local time to the second with its offset from UTC, always as +hh:mm
    // or -hh:mm (Qt's ISO format leaves the offset out of local time and
    // writes UTC as Z).
    static QString Timestamp(const QDateTime& time);

private:
    QByteArray FallbackPath() const;
    static QByteArray FallbackFolder();
    // The start of the folder's records' names in the state folder.
    static QByteArray FallbackPrefix(const QByteArray& photoFolder);

    const QByteArray photoFolder;
    QByteArray fallbackPath;  // set once the photo folder has failed
    QByteArray photoFolderError;
    QByteArray lastPath;
};
