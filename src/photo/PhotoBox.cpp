#include "PhotoBox.h"

#include "JpegDecoder.h"
#include "Photo.h"
#include "PhotoFile.h"
#include "widgets/ErrorBox.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QPainter>
#include <QScreen>

#include <optional>

namespace {
std::optional<bool>& PaletteDisplayFlag() {
    static std::optional<bool> flag;
    return flag;
}
}  // namespace

PhotoBox::PhotoBox(QWidget* parent, const QRect& bounds) : QWidget(parent), boxSize(bounds.size()) {
    setGeometry(bounds);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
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

PhotoBox::Shown PhotoBox::Current() const {
    std::lock_guard lock(mutex);
    return shown;
}

void PhotoBox::LoadPhoto(const QByteArray& path) {
    std::shared_ptr<const Photo> photo = PhotoFile::Load(path);
    Swap(std::move(photo), Stretch());
}

void PhotoBox::LoadPhoto(const QByteArray& path, const FitRule& fit) {
    std::shared_ptr<const Photo> photo = PhotoFile::Load(path);
    const bool stretch = fit(photo->width, photo->height, Width(), Height());
    Swap(std::move(photo), stretch);
}

void PhotoBox::Swap(std::shared_ptr<const Photo> photo, bool stretch) {
    {
        std::lock_guard lock(mutex);
        std::swap(shown.photo, photo);
        shown.stretch = stretch;
    }
    // photo now holds the previous one; it is released here, outside the lock.
    photo.reset();
    RequestRepaint();
}

int PhotoBox::PhotoWidth() const {
    std::lock_guard lock(mutex);
    return shown.photo ? shown.photo->width : 0;
}

int PhotoBox::PhotoHeight() const {
    std::lock_guard lock(mutex);
    return shown.photo ? shown.photo->height : 0;
}

bool PhotoBox::Stretch() const {
    std::lock_guard lock(mutex);
    return shown.stretch;
}

void PhotoBox::SetStretch(bool stretch) {
    {
        std::lock_guard lock(mutex);
        if (shown.stretch == stretch)
            return;
        shown.stretch = stretch;
    }
    RequestRepaint();
}

bool PhotoBox::Opaque() const {
    const Shown now = Current();
    if (!now.photo)
        return false;
    const QRect dest = DestinationRect(boxSize, QSize(now.photo->width, now.photo->height), now.stretch);
    return dest.contains(QRect(QPoint(0, 0), boxSize));
}

PhotoBox::State PhotoBox::CurrentState() const {
    const Shown now = Current();
    if (!now.photo)
        return State::Empty;
    if (now.photo != decodedPhoto)
        return State::Loaded;
    return decodeFailed ? State::Failed : State::Decoded;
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
    QMetaObject::invokeMethod(
        this,
        [this] {
            repaintPosted = false;
            update();
        },
        Qt::QueuedConnection);
}

void PhotoBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    try {
        Draw(painter);
    } catch (...) {
        ErrorBox::ShowLater(ErrorBox::MessageOf(std::current_exception()));
    }
}

void PhotoBox::Draw(QPainter& painter) {
    // Holding our own reference keeps the photo alive for the whole paint,
    // even if a load replaces it meanwhile.
    const Shown now = Current();
    if (!now.photo) {
        painter.fillRect(rect(), palette().color(QPalette::Button));
        return;
    }
    if (now.photo != decodedPhoto) {
        decoded = QImage();
        decodedPhoto = now.photo;
        decodeFailed = false;
        JpegDecoder::Result result = JpegDecoder::Decode(now.photo->data, PaletteDisplay());
        decoded = std::move(result.image);
        if (!result.error.isEmpty()) {
            decodeFailed = true;
            ErrorBox::ShowLater(result.error);
        }
    }
    const QRect dest = DestinationRect(boxSize, QSize(now.photo->width, now.photo->height), now.stretch);
    // The margins, or the whole box when a failed decode left nothing to draw.
    if (decoded.isNull() || !dest.contains(rect()))
        painter.fillRect(rect(), palette().color(QPalette::Button));
    // No SmoothPixmapTransform: rows and columns are dropped or repeated,
    // never blended.
    if (!decoded.isNull() && !dest.isEmpty())
        painter.drawImage(dest, decoded);
}
