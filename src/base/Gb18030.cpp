#include "Gb18030.h"

#include <QStringEncoder>

#include <iconv.h>

namespace {

// All of in converted from one iconv encoding to the other, or nothing.
std::optional<QByteArray> Convert(const char* to, const char* from, QByteArray in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return std::nullopt;
    // Both encodings take one to four bytes a character: four bytes out
    // for each byte in is always enough.
    QByteArray out(in.size() * 4 + 4, Qt::Uninitialized);
    char* inPtr = in.data();
    char* outPtr = out.data();
    size_t inLeft = size_t(in.size());
    size_t outLeft = size_t(out.size());
    const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && inLeft == 0;
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

}  // namespace

std::optional<QString> Gb18030::Decode(const QByteArray& bytes) {
    const std::optional<QByteArray> utf8 = Convert("UTF-8", "GB18030", bytes);
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8(*utf8);
}

std::optional<QByteArray> Gb18030::Encode(const QString& text) {
    QStringEncoder toUtf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const QByteArray utf8 = toUtf8(text);
    if (toUtf8.hasError())
        return std::nullopt;
    return Convert("GB18030", "UTF-8", utf8);
}
