/*
 * Wraps Qt's folder dialog: the start folder goes in as file-system bytes, and the chosen folder
 * comes back as bytes with a trailing slash.
 */
#include "FolderChooser.h"

#include <QFile>
#include <QFileDialog>

QByteArray FolderChooser::Ask(const QByteArray& startFolder) {
    const QString chosen = QFileDialog::getExistingDirectory(nullptr, Caption(), QFile::decodeName(startFolder));
    if (chosen.isEmpty())
        return {};
    QByteArray folder = QFile::encodeName(chosen);
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

QString FolderChooser::Caption() {
    return QStringLiteral("选择照片文件夹");
}
