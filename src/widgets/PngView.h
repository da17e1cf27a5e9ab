#pragma once

#include "base/ScopedOverride.h"

#include <QImage>
#include <QWidget>

// A picture control holding a PNG picture with an alpha channel, stretched
// over the whole control without keeping its aspect, filtered bilinearly and
// blended source-over onto the window's face colour. Where PNG support is
// missing the control stays empty and nothing is reported.
//
// A larger rendering of the same picture may be given: it is drawn instead
// whenever the control is larger than the picture, so that the picture is
// never enlarged (full screen on a projector).
class PngView : public QWidget {
    Q_OBJECT
public:
    PngView(QWidget* parent, const QString& resource, const QRect& bounds, const QString& largeResource = {});

    bool HasPicture() const { return !picture.isNull(); }

    // PNG support switched off for controls made while the override lives
    // (a test sees the control stay empty); as the platform has it after.
    [[nodiscard]] static ScopedOverride<bool> WithoutPngSupport();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QImage Read(const QString& resource);

    QImage picture;
    QString largeResource;
    QImage large;  // read when first needed
};
