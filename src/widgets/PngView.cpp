/*
 * Reads the PNG once at construction. If a paint finds the control larger than the picture in
 * device pixels, the larger rendering is read and kept. Both go through Read, which gives a null
 * image without PNG support, for an empty name or for an unreadable file.
 */
#include "PngView.h"

#include <QImageReader>
#include <QPainter>

namespace {
bool& PngSupported() {
    static bool supported = QImageReader::supportedImageFormats().contains("png");
    return supported;
}
}  // namespace

PngView::PngView(QWidget* parent, const QString& resource, const QRect& bounds, const QString& largeResource)
    : QWidget(parent), picture(Read(resource)), largeResource(largeResource) {
    setGeometry(bounds);
    setFocusPolicy(Qt::NoFocus);
}

QImage PngView::Read(const QString& resource) {
    if (!PngSupported() || resource.isEmpty())
        return QImage();
    QImageReader reader(resource, "png");
    QImage image = reader.read();
    if (!image.isNull())
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return image;
}

ScopedOverride<bool> PngView::WithoutPngSupport() {
    // The shared flag reads false while the returned override lives.
    return {PngSupported(), false};
}

void PngView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (picture.isNull())
        return;
    const QSize device = size() * devicePixelRatioF();
    // Example: a 100×50 control at a device ratio of 2 is 200×100 device pixels; a 160×80 picture
    // is smaller, so the large one is drawn.
    const bool enlarged = device.width() > picture.width() || device.height() > picture.height();
    if (enlarged && large.isNull() && !largeResource.isEmpty())
        large = Read(largeResource);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Without a large rendering, the small picture is stretched.
    painter.drawImage(rect(), enlarged && !large.isNull() ? large : picture);
}
