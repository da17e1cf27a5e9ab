/*
 * Shows a PNG picture from a resource, scaled to fill the widget over the button colour. When PNG
 * cannot be read, or the picture fails to load, only the colour is painted.
 */
#include "PngPictureBox.h"

#include <QImageReader>
#include <QPainter>

namespace {
bool& PngSupported() {
    // Qt is asked once, on first use; the answer is returned by reference so that
    // SetPngSupportForTesting can change it for boxes made afterwards.
    static bool supported = QImageReader::supportedImageFormats().contains("png");
    return supported;
}
}  // namespace

PngPictureBox::PngPictureBox(QWidget* parent, const QString& resource, const QRect& bounds) : QWidget(parent) {
    setGeometry(bounds);
    setFocusPolicy(Qt::NoFocus);
    if (PngSupported()) {
        QImageReader reader(resource, "png");
        picture_ = reader.read();
        if (!picture_.isNull())
            picture_ = picture_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
}

void PngPictureBox::SetPngSupportForTesting(bool supported) {
    PngSupported() = supported;
}

void PngPictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (picture_.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(rect(), picture_);
}
