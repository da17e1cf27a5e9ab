#pragma once

#include <QImage>
#include <QWidget>

// A picture control holding a PNG picture with an alpha channel, stretched
// over the whole control without keeping its aspect, filtered bilinearly and
// blended source-over onto the window's face colour. Where PNG support is
// missing the control stays empty and nothing is reported.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    PictureBox(QWidget* parent, const QString& resource, const QRect& bounds);

    bool HasPicture() const { return !picture.isNull(); }

    // Tests switch PNG support off to see the control stay empty.
    static void SetPngSupportForTesting(bool supported);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture;
};
