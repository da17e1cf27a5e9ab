#pragma once

#include "base/Failure.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

class QDateTime;
struct RecordedWinner;

// The evening's winners on disk: one line per winner appended to
// winners.csv in the photo folder as the winner moves, so that the result
// outlives the window. Where the photo folder takes no writing, the record
// goes to the user's state folder instead (its fallback), and stays there
// for the run; the two are read back together (RecordReader::ReadTogether).
// One per run, owned by the draw's model; after the model's first Start,
// used only on the record's own thread.
class WinnerRecord {
public:
    static constexpr char kFileName[] = "winners.csv";
    // A record begun by an older version keeps its four-column header: the
    // lines appended to it have six fields all the same, which spreadsheet
    // programs show in columns of their own, and the reader takes.
    static constexpr char kHeader[] = "时间,轮次,姓名,文件名,奖项,状态,校验";
    // The status of a line that takes a winner's win back: the time is the
    // voiding's, the rest the winner's line as it was.
    static constexpr char kVoided[] = "作废";
    // What a spreadsheet program reads as the start of a formula: a name or
    // file name that starts with one is written after an apostrophe.
    static constexpr char kFormulaStarts[] = "=+-@\t\r";
    // Every line ends in a check field, so that a line a full disk or a
    // crash cut short is told from a whole one, wherever the cut fell:
    // after the six fields, and after the photo's file name byte for byte
    // (percent-encoded) where that name is no UTF-8. Older readers, and
    // spreadsheet programs, take it for one more column.
    static constexpr int kFieldsBeforeCheck = 6;
    // The check of a line whose fields before it, as text, are fields: '#'
    // and the first eight hexadecimal digits of their SHA-1.
    static QString CheckOf(const QStringList& fields);
    // Whether field is a whole check: '#' and eight hexadecimal digits.
    static bool IsCheck(const QByteArray& field);

    // photoFolder ends in '/'. Touches nothing on disk.
    explicit WinnerRecord(QByteArray photoFolder);
    WinnerRecord(const WinnerRecord&) = delete;
    WinnerRecord& operator=(const WinnerRecord&) = delete;

    // Where a line went.
    struct Written {
        QByteArray path;
        // Why the photo folder's winners.csv did not take it, when it went
        // to the fallback; empty when the record went on there from a
        // restart, without trying the folder.
        QByteArray folderFailure;
    };

    // Appends the winner of draw drawNumber, named name, whose photo is the
    // file fileName, who won prize (empty without a prize plan), with the
    // line's status (empty for a win, kVoided for a void), and syncs the
    // line to disk before returning. Blocks on nothing but the disk. When
    // neither place takes the line, gives why for each, on one line with no
    // name in it (names may hold line breaks).
    Result<Written> Append(int drawNumber, const QString& name, const QByteArray& fileName,
                           const QString& prize = {}, const QString& status = {});

    // Where the last line went (empty before the first).
    QByteArray Path() const;

    // The records a raffle on photoFolder left behind, in the order their
    // lines were written: winners.csv in the folder when it is there, then
    // the newest of the folder's fallbacks in the state folder when there
    // is one. A winners.csv left empty by a full disk is no raffle of its
    // own: the fallback beside it holds the evening.
    static std::vector<QByteArray> Existing(const QByteArray& photoFolder);
    // Where the lines of a raffle on photoFolder go on after a restart,
    // recorded holding the lines read back (RecordReader::ReadTogether):
    // into the fallback when any of them came from one, else into the
    // folder's winners.csv.
    static QByteArray GoesOnIn(const QByteArray& photoFolder, const std::vector<RecordedWinner>& recorded);
    // The lines from now on go on into the record at path, wherever it is:
    // one record for the evening, also after a restart.
    void ContinueIn(const QByteArray& path);
    // Whether path is a fallback in the state folder, not a photo folder's.
    static bool IsFallback(const QByteArray& path);
    // The fallback a raffle on photoFolder begins on day: named after the
    // folder, a short code of its whole path, and the day.
    static QByteArray FallbackPath(const QByteArray& photoFolder, QDate day);

    // Local time to the second with its offset from UTC, always as +hh:mm
    // or -hh:mm (Qt's ISO format leaves the offset out of local time and
    // writes UTC as Z).
    static QString Timestamp(const QDateTime& time);

private:
    static QByteArray FallbackFolder();
    static QByteArray FolderName(const QByteArray& photoFolder);
    // The start of the folder's records' names in the state folder.
    static QByteArray FallbackPrefix(const QByteArray& photoFolder);

    const QByteArray photoFolder;
    QByteArray fallbackPath;  // set once the photo folder has failed
    QByteArray photoFolderError;
    QByteArray lastPath;
};
