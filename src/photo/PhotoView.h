#pragma once

#include "ShowTag.h"

#include <QWidget>

#include <memory>

struct ReadyPhoto;

// The photo box: shows the photo it is given, at its natural size centred
// in the box or stretched over the whole box, and says what it painted:
// that is what the audience saw. It decodes nothing; the photos come ready.
// A widget of the window thread, like every other.
class PhotoView : public QWidget {
    Q_OBJECT
public:
    PhotoView(QWidget* parent, const QRect& bounds);
    ~PhotoView() override;

    // Puts photo on display from the next paint on; null shows the empty box.
    void Show(std::shared_ptr<const ReadyPhoto> photo, ShowTag tag);

    // The box in the layout's pixels: the fit goes by this size, whatever
    // the scale the window shows the layout at.
    int Width() const { return boxSize.width(); }
    int Height() const { return boxSize.height(); }
    // The layout's scale: the box is k times its layout size on screen, and
    // so is a photo shown at its natural size.
    void SetScale(qreal k);
    // The box in device pixels on the screen it is on now.
    QSize DeviceSize() const;

    static QRect DestinationRect(const QSize& box, const QSize& photo, bool stretch);

    // Palette displays (8 bits per pixel or fewer) quantise colour photos too.
    static bool PaletteDisplay();

signals:
    // After every paint: the tag of the photo it painted.
    void Painted(ShowTag tag);
    // The box's device pixels changed (the window moved to another screen).
    void DeviceSizeChanged(QSize deviceSize);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Draw(QPainter& painter);
    void DrawCard(QPainter& painter, const QString& name);
    void NoteDeviceSize();

    const QSize boxSize;
    qreal scale = 1;
    QSize deviceSize;
    std::shared_ptr<const ReadyPhoto> photo;
    ShowTag tag;
};
