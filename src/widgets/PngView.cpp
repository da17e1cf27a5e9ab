#include "PngView.h"

#include <QImageReader>
#include <QPainter>

namespace {
bool& PngSupported() {
    static bool supported = QImageReader::supportedImageFormats().contains("png");
    return supported;
}
}  // namespace

PngView::PngView(QWidget* parent, const QString& resource, const QRect& bounds) : QWidget(parent) {
    setGeometry(bounds);
    setFocusPolicy(Qt::NoFocus);
    if (PngSupported()) {
        QImageReader reader(resource, "png");
        picture = reader.read();
        if (!picture.isNull())
            picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
}

ScopedOverride<bool> PngView::WithoutPngSupport() {
    return {PngSupported(), false};
}

void PngView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (picture.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(rect(), picture);
}
