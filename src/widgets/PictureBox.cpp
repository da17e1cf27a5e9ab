/*
 * Reads the PNG resource once, at construction, into premultiplied ARGB and paints it stretched
 * over the button-face fill. Whether PNG is readable is checked on first use and kept in a static;
 * the testing setter overwrites it for controls made afterwards.
 */
#include "PictureBox.h"

#include <QImageReader>
#include <QPainter>

namespace {
bool& PngSupported() {
    static bool supported = QImageReader::supportedImageFormats().contains("png");
    return supported;
}
}  // namespace

PictureBox::PictureBox(QWidget* parent, const QString& resource, const QRect& bounds) : QWidget(parent) {
    setGeometry(bounds);
    setFocusPolicy(Qt::NoFocus);
    if (PngSupported()) {
        QImageReader reader(resource, "png");
        picture = reader.read();
        // An unreadable file leaves picture null, and only the face colour is painted.
        if (!picture.isNull())
            picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
}

void PictureBox::SetPngSupportForTesting(bool supported) {
    PngSupported() = supported;
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (picture.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(rect(), picture);
}
