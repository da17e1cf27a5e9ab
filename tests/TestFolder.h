#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QImage>
#include <QTemporaryDir>

// A temporary photo folder for a test. Names are bytes, as on disk.
class TestFolder {
public:
    TestFolder();

    QByteArray Path() const;  // ends in '/'
    QByteArray File(const QByteArray& name, const QByteArray& content = {}) const;
    QByteArray Photo(const QByteArray& name, const QImage& image) const;
    QByteArray SolidPhoto(const QByteArray& name, QSize size, QColor colour) const;
    void Folder(const QByteArray& name) const;
    void Link(const QByteArray& name, const QByteArray& target) const;
    void Fifo(const QByteArray& name) const;
    void Remove(const QByteArray& name) const;

    // The photo files as readdir yields them: names ending in .jpg in any
    // letter case that are not folders (a dangling link counts).
    QByteArrayList PhotosInDirectoryOrder() const;

private:
    QTemporaryDir dir;
};
