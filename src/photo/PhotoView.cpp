#include "PhotoView.h"

#include "ReadyPhoto.h"
#include "desktop/LayoutScale.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <QScreen>

#include <cmath>

PhotoView::PhotoView(QWidget* parent, const QRect& bounds) : QWidget(parent), boxSize(bounds.size()) {
    setGeometry(bounds);
    setFocusPolicy(Qt::NoFocus);
    // Not marked opaque (Qt::WA_OpaquePaintEvent), though it paints every
    // pixel: an opaque widget is left out when its window is repainted as a
    // whole, as if its pixels were still in the window's buffer. On Wayland
    // that buffer is a new, empty one after a change of full screen, and
    // the box would stay black until the next photo.
    deviceSize = DeviceSize();
}

PhotoView::~PhotoView() = default;

bool PhotoView::PaletteDisplay() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->depth() <= 8;
}

QSize PhotoView::DeviceSize() const {
    const qreal ratio = devicePixelRatioF();
    return QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
}

void PhotoView::SetScale(qreal k) {
    scale = k;
    update();
}

void PhotoView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    NoteDeviceSize();
}

void PhotoView::NoteDeviceSize() {
    if (const QSize now = DeviceSize(); now != deviceSize) {
        deviceSize = now;
        emit DeviceSizeChanged(deviceSize);
    }
}

void PhotoView::Show(std::shared_ptr<const ReadyPhoto> shown, ShowTag shownTag) {
    photo = std::move(shown);
    tag = shownTag;
    update();
}

QRect PhotoView::DestinationRect(const QSize& box, const QSize& photo, bool stretch) {
    if (stretch)
        return QRect(QPoint(0, 0), box);
    // Integer division truncates toward zero, as the centring wants: an odd
    // leftover pixel goes to the right or bottom margin.
    return QRect(QPoint((box.width() - photo.width()) / 2, (box.height() - photo.height()) / 2), photo);
}

void PhotoView::paintEvent(QPaintEvent*) {
    // The screen may have changed since the last paint.
    NoteDeviceSize();
    QPainter painter(this);
    Draw(painter);
    emit Painted(tag);
}

void PhotoView::Draw(QPainter& painter) {
    const QColor face = palette().color(QPalette::Button);
    if (!photo) {
        painter.fillRect(rect(), face);
        return;
    }
    const QRect layoutDest = DestinationRect(boxSize, photo->naturalSize, photo->stretch);
    const QRect dest = photo->stretch ? rect() : LayoutScale::Scaled(layoutDest, scale);
    // The margins, or the whole box when a failed decode left nothing to draw.
    if (photo->image.isNull() || !dest.contains(rect()))
        painter.fillRect(rect(), face);
    // No SmoothPixmapTransform: rows and columns are dropped or repeated,
    // never blended.
    if (!photo->image.isNull() && !dest.isEmpty())
        painter.drawImage(dest, photo->image);
    if (photo->image.isNull() && !photo->card.isEmpty())
        DrawCard(painter, photo->card);
}

// The name on a card in a frame, as large as fits the box up to a fifth of
// its height.
void PhotoView::DrawCard(QPainter& painter, const QString& name) {
    const QRect inner = rect().adjusted(width() / 16, height() / 16, -width() / 16, -height() / 16);
    painter.setPen(QPen(palette().color(QPalette::WindowText), qMax(1, width() / 100)));
    painter.drawRect(inner);
    QFont font = this->font();
    int pixels = qMax(6, height() / 5);
    font.setPixelSize(pixels);
    const int room = inner.width() * 9 / 10;
    if (const int advance = QFontMetrics(font).horizontalAdvance(name); advance > room)
        font.setPixelSize(pixels = qMax(6, pixels * room / advance));
    while (pixels > 6 && QFontMetrics(font).horizontalAdvance(name) > room)
        font.setPixelSize(--pixels);
    painter.setFont(font);
    painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, name);
}
