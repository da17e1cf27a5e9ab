#include "FolderListing.h"

#include <QStringDecoder>

#include <dirent.h>
#include <iconv.h>
#include <memory>
#include <sys/stat.h>

bool FolderListing::IsPhotoName(const QByteArray& fileName) {
    return fileName.size() >= 4 && fileName.right(4).toLower() == ".jpg";
}

void FolderListing::ForEachPhoto(const QByteArray& folder, const Visitor& visit) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.constData()), closedir);
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (!IsPhotoName(name))
            continue;
        bool folderEntry = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st;
            folderEntry = stat((folder + name).constData(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (!folderEntry)
            visit(name);
    }
}

QString FolderListing::EntryText(const QByteArray& fileName) {
    const qsizetype dot = fileName.lastIndexOf('.');
    return DecodeName(dot < 0 ? fileName : fileName.left(dot));
}

QString FolderListing::DecodeName(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;

    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd != iconv_t(-1)) {
        QByteArray in = bytes;
        QByteArray out(bytes.size() * 4 + 4, Qt::Uninitialized);
        char* inPtr = in.data();
        char* outPtr = out.data();
        size_t inLeft = size_t(in.size());
        size_t outLeft = size_t(out.size());
        const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && inLeft == 0;
        iconv_close(cd);
        if (ok)
            return QString::fromUtf8(out.constData(), out.size() - qsizetype(outLeft));
    }
    // Valid in neither: still listed, with replacement characters.
    return QString::fromUtf8(bytes);
}
