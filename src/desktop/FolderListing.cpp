/*
 * Scans one folder with opendir and readdir for non-folder entries whose names end in .jpg in any
 * letter case. It also turns a name's bytes into display text, trying UTF-8, then GB18030, then
 * UTF-8 with replacement characters.
 */
#include "FolderListing.h"

#include "base/Gb18030.h"

#include <QStringDecoder>

#include <dirent.h>
#include <memory>
#include <sys/stat.h>

bool FolderListing::IsPhotoName(const QByteArray& fileName) {
    // Only the last four bytes are compared, so a name that is just ".jpg" matches too.
    return fileName.size() >= 4 && fileName.right(4).toLower() == ".jpg";
}

void FolderListing::ForEachPhoto(const QByteArray& folder, const Visitor& visit) {
    // closedir runs however the loop ends, including when visit throws.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.constData()), closedir);
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (!IsPhotoName(name))
            continue;
        bool folderEntry = entry->d_type == DT_DIR;
        // folder must end in '/' for this joined path to be right. When stat fails, the entry is
        // not taken for a folder and is still visited.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st;
            folderEntry = stat((folder + name).constData(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (!folderEntry)
            visit(name);
    }
}

QString FolderListing::EntryText(const QByteArray& fileName) {
    // "a.b.JPG" gives "a.b"; a name with no dot is decoded whole.
    const qsizetype dot = fileName.lastIndexOf('.');
    return DecodeName(dot < 0 ? fileName : fileName.left(dot));
}

QString FolderListing::DecodeName(const QByteArray& bytes) {
    // Stateless, so hasError reflects only this one call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;

    if (const std::optional<QString> gb18030 = Gb18030::Decode(bytes))
        return *gb18030;
    // Valid in neither: still listed, with replacement characters.
    return QString::fromUtf8(bytes);
}
