#pragma once

#include <QImage>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

struct Photo;

// The photo box: shows one photo at a time, at its natural size centred in
// the box or stretched over the whole box.
//
// Loading and the fit decision may come from any thread; drawing, and with
// it decoding, runs on the window thread at the photo's first paint. A photo
// and its fit travel together under a short lock; the decode runs outside
// it, so a load never waits for a decode.
class PhotoBox : public QWidget {
    Q_OBJECT
public:
    enum class State { Empty, Loaded, Decoded, Failed };

    // Decides Stretch for a photo of the given size in a box of the given size.
    using FitRule = std::function<bool(int photoWidth, int photoHeight, int boxWidth, int boxHeight)>;

    PhotoBox(QWidget* parent, const QRect& bounds);
    ~PhotoBox() override;

    // Makes the file at path the shown photo; raises a load failure and
    // leaves the shown photo as it was when the file cannot be loaded.
    void LoadPhoto(const QByteArray& path);
    // The same, with Stretch decided by fit for the new photo and taking
    // effect in the same step as the photo itself.
    void LoadPhoto(const QByteArray& path, const FitRule& fit);

    int PhotoWidth() const;
    int PhotoHeight() const;
    int Width() const { return boxSize.width(); }
    int Height() const { return boxSize.height(); }
    bool Stretch() const;
    void SetStretch(bool stretch);
    bool Opaque() const;

    // Window thread only.
    State CurrentState() const;

    static QRect DestinationRect(const QSize& box, const QSize& photo, bool stretch);

    // Palette displays (8 bits per pixel or fewer, measured once) quantise
    // colour photos too.
    static bool PaletteDisplay();
    static void SetPaletteDisplayForTesting(bool palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Shown {
        std::shared_ptr<const Photo> photo;
        bool stretch = true;
    };

    Shown Current() const;
    void Swap(std::shared_ptr<const Photo> photo, bool stretch);
    void RequestRepaint();
    void Draw(QPainter& painter);

    const QSize boxSize;
    mutable std::mutex mutex;
    Shown shown;
    std::atomic<bool> repaintPosted{false};

    // The decoded image belongs to the window thread.
    std::shared_ptr<const Photo> decodedPhoto;
    QImage decoded;
    bool decodeFailed = false;
};
