#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Lists one folder for photo files: names ending in ".JPG" in any letter
// case, hidden ones included, folders (and links to folders) passed over.
// Names are handed out as the exact bytes the file system holds.
class FolderListing {
public:
    using Visitor = std::function<void(const QByteArray& fileName)>;

    // Calls visit for each match in the order the file system yields them.
    // A folder that cannot be listed, or a listing that fails part-way, just
    // ends the listing; a failure raised by visit ends it and goes on up.
    static void ForEachPhoto(const QByteArray& folder, const Visitor& visit);

    static bool IsPhotoName(const QByteArray& fileName);

    // The entry text shown for a file: its name less the last extension,
    // read as DecodeName reads it.
    static QString EntryText(const QByteArray& fileName);

    // A file name's bytes as text: UTF-8, or GB18030 where they are not
    // valid UTF-8 (photos copied from a Chinese desktop often carry GBK
    // names).
    static QString DecodeName(const QByteArray& bytes);
};
