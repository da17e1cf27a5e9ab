#include "PhotoBox.h"

#include "BoxPicture.h"
#include "desktop/WindowThread.h"
#include "widgets/ErrorBox.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>
#include <optional>

namespace {

std::optional<bool>& PaletteDisplayFlag() {
    static std::optional<bool> flag;
    return flag;
}

QSize DevicePixels(const QSize& size, qreal ratio) {
    return QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)));
}

}  // namespace

PhotoBox::PhotoBox(QWidget* parent, const QRect& bounds) : QWidget(parent), boxSize(bounds.size()) {
    setGeometry(bounds);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    deviceBox = DevicePixels(boxSize, devicePixelRatioF());
    PaletteDisplay();
}

PhotoBox::~PhotoBox() = default;

bool PhotoBox::PaletteDisplay() {
    std::optional<bool>& flag = PaletteDisplayFlag();
    if (!flag) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        flag = screen && screen->depth() <= 8;
    }
    return *flag;
}

void PhotoBox::SetPaletteDisplayForTesting(bool palette) {
    PaletteDisplayFlag() = palette;
}

PhotoBox::Showing PhotoBox::Current() const {
    std::lock_guard lock(mutex);
    return current;
}

PictureCache::Request PhotoBox::RequestFor(const FitRule& fit) const {
    std::lock_guard lock(mutex);
    return {boxSize, deviceBox, PaletteDisplay(), fit};
}

std::shared_ptr<const BoxPicture> PhotoBox::Prepare(const QByteArray& path, const FitRule& fit) {
    return pictures.Get(path, RequestFor(fit));
}

bool PhotoBox::Show(std::shared_ptr<const BoxPicture> picture, ShowTag tag) {
    {
        std::lock_guard lock(mutex);
        if (tag.draw != 0 && tag.draw <= heldThrough)
            return false;
        std::swap(current.picture, picture);
        current.stretch = current.picture->stretch;
        current.tag = tag;
    }
    // picture now holds the previous one; it is released here, outside the lock.
    picture.reset();
    RequestRepaint();
    return true;
}

void PhotoBox::LoadPhoto(const QByteArray& path) {
    const bool stretch = Stretch();
    LoadPhoto(path, [stretch](int, int, int, int) { return stretch; });
}

void PhotoBox::LoadPhoto(const QByteArray& path, const FitRule& fit) {
    Show(Prepare(path, fit), ShowTag{});
}

PhotoBox::ShowTag PhotoBox::Hold(int draw) {
    bool putBack = false;
    {
        std::lock_guard lock(mutex);
        heldThrough = qMax(heldThrough, draw);
        if (current.picture != painted.picture || current.tag != painted.tag) {
            current = painted;
            putBack = true;
        }
    }
    if (putBack)
        RequestRepaint();
    return painted.tag;
}

int PhotoBox::PhotoWidth() const {
    std::lock_guard lock(mutex);
    return current.picture ? current.picture->naturalSize.width() : 0;
}

int PhotoBox::PhotoHeight() const {
    std::lock_guard lock(mutex);
    return current.picture ? current.picture->naturalSize.height() : 0;
}

bool PhotoBox::Stretch() const {
    std::lock_guard lock(mutex);
    return current.stretch;
}

void PhotoBox::SetStretch(bool stretch) {
    {
        std::lock_guard lock(mutex);
        if (current.stretch == stretch)
            return;
        current.stretch = stretch;
    }
    RequestRepaint();
}

bool PhotoBox::Opaque() const {
    const Showing now = Current();
    if (!now.picture)
        return false;
    return DestinationRect(boxSize, now.picture->naturalSize, now.stretch).contains(QRect(QPoint(0, 0), boxSize));
}

PhotoBox::State PhotoBox::CurrentState() const {
    const Showing now = Current();
    if (!now.picture)
        return State::Empty;
    return now.picture->decodeError.isEmpty() ? State::Decoded : State::Failed;
}

QRect PhotoBox::DestinationRect(const QSize& box, const QSize& photo, bool stretch) {
    if (stretch)
        return QRect(QPoint(0, 0), box);
    // Integer division truncates toward zero, as the centring wants: an odd
    // leftover pixel goes to the right or bottom margin.
    return QRect(QPoint((box.width() - photo.width()) / 2, (box.height() - photo.height()) / 2), photo);
}

// Repaint requests come from any thread but widgets belong to the window
// thread: post one, and let requests gather until it is served.
void PhotoBox::RequestRepaint() {
    if (repaintPosted.exchange(true))
        return;
    WindowThread::Post(this, [this] {
        repaintPosted = false;
        update();
    });
}

void PhotoBox::paintEvent(QPaintEvent*) {
    {
        // Photos made from now on cover the box on the screen it is on now.
        std::lock_guard lock(mutex);
        deviceBox = DevicePixels(boxSize, devicePixelRatioF());
    }
    // Our own reference keeps the picture alive for the whole paint, even
    // if a newer one is shown meanwhile.
    const Showing now = Current();
    QPainter painter(this);
    Draw(painter, now);
    painted = now;
    if (now.picture && !now.picture->decodeError.isEmpty())
        ReportDecodeFailure(*now.picture);
}

void PhotoBox::Draw(QPainter& painter, const Showing& showing) {
    const BoxPicture* picture = showing.picture.get();
    const QColor face = palette().color(QPalette::Button);
    if (!picture) {
        painter.fillRect(rect(), face);
        return;
    }
    const QRect dest = DestinationRect(boxSize, picture->naturalSize, showing.stretch);
    // The margins, or the whole box when a failed decode left nothing to draw.
    if (picture->image.isNull() || !dest.contains(rect()))
        painter.fillRect(rect(), face);
    // No SmoothPixmapTransform: rows and columns are dropped or repeated,
    // never blended.
    if (!picture->image.isNull() && !dest.isEmpty())
        painter.drawImage(dest, picture->image);
}

// A broken photo is reported the first time it is painted, once per file
// for the whole run: it comes round again in every cycle, and a box each
// time would bury the raffle under boxes.
void PhotoBox::ReportDecodeFailure(const BoxPicture& picture) {
    if (reportedFiles.contains(picture.path))
        return;
    reportedFiles.insert(picture.path);
    ErrorBox::ShowLater(picture.decodeError);
}
