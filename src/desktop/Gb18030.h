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
};
