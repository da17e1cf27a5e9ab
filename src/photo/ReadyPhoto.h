#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// A photo made ready for the photo box: decoded, upright, at a size that
// still covers the box, with its fit decided. Never changed once made, so
// threads share it freely and the window thread only ever draws it.
struct ReadyPhoto {
    QByteArray path;      // the file it was made from
    QImage image;         // null when the decode failed before its size was known
    QSize naturalSize;    // the photo's own size, upright: the fit and the centring use it
    bool stretch = true;  // drawn over the whole box, or at its natural size centred
    // A photo whose decode left nothing to draw is shown as a card with its
    // candidate's name, so that nobody wins while the box shows no one.
    QString card;

    qint64 Bytes() const { return image.sizeInBytes() + path.size() + card.size() * 2; }
};
