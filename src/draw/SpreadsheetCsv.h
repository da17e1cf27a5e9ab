#pragma once

#include "base/Failure.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <limits>
#include <optional>
#include <vector>

// A CSV file as this program writes it and as a spreadsheet program saves
// it again: UTF-8 with or without a byte-order mark, or GBK where a
// spreadsheet program on a Chinese desktop saved it, decided line by line;
// UTF-8 read as Latin-1 or Windows-1252 and saved as UTF-8 again; CRLF, LF
// or CR line ends; fields quoted as RFC 4180 has it, read as leniently as
// spreadsheet programs read them. The winner record and the prize plan are
// both read so. Quotes, commas and line ends never occur inside a UTF-8 or
// GB18030 character, so the file is split before it is decoded. Holds the
// file's lines and nothing else: any thread.
class SpreadsheetCsv {
public:
    enum class Fault {
        None,
        CutShort,   // the file ends in the line, before its line end
        OpenQuote,  // a quoted field never closes: the lines after the quote's are read again
    };

    // One line of the file, or more where a quoted field holds line breaks.
    struct Line {
        int number = 0;            // the line it starts on, from 1
        QList<QByteArray> fields;  // the quoting undone, not yet decoded
        Fault fault = Fault::None;
        bool quoteLeftOpen = false;  // its last field is a quoted one that never closes

        // An empty line, or a spreadsheet's empty row: ",,,".
        bool Blank() const;
    };

    // Splits the bytes into lines, a byte-order mark at their start passed over.
    explicit SpreadsheetCsv(const QByteArray& bytes);

    // The byte-order mark that starts a UTF-8 file.
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    // Whether bytes are plain ASCII, the same in every encoding read here.
    static bool IsAscii(const QByteArray& bytes);

    const std::vector<Line>& Lines() const { return lines; }

    // The fields of line, one of Lines(), as text in the line's own
    // encoding, each nothing where it is valid in none. nameField is the
    // field that holds a person's or a prize's name: where it holds a Latin
    // letter, the line is no GBK that reads as UTF-8 by chance.
    std::vector<std::optional<QString>> Texts(const Line& line, int nameField) const;

    // The whole of the regular file at path, read to its end, however it
    // grows meanwhile. Never blocks on a named pipe in the file's place.
    // The failure's code is the errno: ENOENT where there is no file, EFBIG
    // past atMost bytes.
    static Result<QByteArray> ReadFile(const QByteArray& path,
                                       qsizetype atMost = std::numeric_limits<qsizetype>::max());

private:
    std::vector<Line> lines;
    bool gb18030Lines = false;  // some line is GB18030 for certain
};
