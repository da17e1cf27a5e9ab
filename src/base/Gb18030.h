#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Text in GB18030, the superset of GBK: what a Chinese Windows desktop
// writes file names and saved spreadsheets in. Any thread.
class Gb18030 {
public:
    // The bytes as text, or nothing where they are not valid GB18030
    // (a byte sequence it does not define, or one cut at the end).
    static std::optional<QString> Decode(const QByteArray& bytes);
    // The text as GB18030: the same bytes as GBK for every character GBK
    // holds, four bytes for the rest. Nothing where the text is not valid
    // Unicode (a lone surrogate).
    static std::optional<QByteArray> Encode(const QString& text);
};
