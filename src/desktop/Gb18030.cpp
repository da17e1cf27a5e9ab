/*
 * Turns GB18030 bytes into a QString by converting them to UTF-8 through iconv, and gives nothing
 * if any part of the input fails to convert.
 */
#include "Gb18030.h"

#include <iconv.h>

std::optional<QString> Gb18030::Decode(const QByteArray& bytes) {
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == iconv_t(-1))
        return std::nullopt;
    QByteArray in = bytes;
    // Four output bytes per input byte is more than UTF-8 needs for any GB18030 sequence, so a
    // single iconv call converts all of it.
    QByteArray out(bytes.size() * 4 + 4, Qt::Uninitialized);
    char* inPtr = in.data();
    char* outPtr = out.data();
    size_t inLeft = size_t(in.size());
    size_t outLeft = size_t(out.size());
    // Leftover input means a sequence was cut short.
    const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && inLeft == 0;
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    return QString::fromUtf8(out.constData(), out.size() - qsizetype(outLeft));
}
