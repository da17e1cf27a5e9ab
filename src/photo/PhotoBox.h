#pragma once

#include "PictureCache.h"

#include <QSet>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>

struct BoxPicture;

// The photo box: shows one photo at a time, at its natural size centred in
// the box or stretched over the whole box.
//
// Photos are made ready (read, checked, decoded upright at the size the box
// needs, their fit decided) by Prepare on whatever thread asks for them, and
// put on display by Show from any thread. The window thread only draws what
// is ready, so a click is never held up by a decode. The box remembers what
// it painted last: that is what the audience saw, and Hold keeps it there.
class PhotoBox : public QWidget {
    Q_OBJECT
public:
    enum class State { Empty, Decoded, Failed };
    using FitRule = PictureCache::FitRule;

    // Who put a picture on display: a draw's number and a candidate's
    // index. Draw 0 is nobody's.
    struct ShowTag {
        int draw = 0;
        int index = -1;
        bool operator==(const ShowTag&) const = default;
    };

    PhotoBox(QWidget* parent, const QRect& bounds);
    ~PhotoBox() override;

    // Any thread. Reads the photo file at path anew and makes it ready for
    // the box, with Stretch decided by fit; reuses the picture made before
    // for the same unchanged file. Raises the load failures.
    std::shared_ptr<const BoxPicture> Prepare(const QByteArray& path, const FitRule& fit);

    // Any thread. Puts picture on display from the next paint on, picture
    // and fit in one step. Refused (false) once the tag's draw is held.
    bool Show(std::shared_ptr<const BoxPicture> picture, ShowTag tag);

    // Prepare and Show in one, on the caller's thread; without a fit rule
    // the current Stretch is kept.
    void LoadPhoto(const QByteArray& path);
    void LoadPhoto(const QByteArray& path, const FitRule& fit);

    // Window thread. Ends the showing for draw and every earlier one: the
    // picture painted last stays on display (put back if a newer one was
    // waiting for its paint), and its tag is returned.
    ShowTag Hold(int draw);
    // Window thread: the tag of the picture painted last.
    ShowTag PaintedTag() const { return painted.tag; }

    int PhotoWidth() const;
    int PhotoHeight() const;
    int Width() const { return boxSize.width(); }
    int Height() const { return boxSize.height(); }
    bool Stretch() const;
    void SetStretch(bool stretch);
    bool Opaque() const;
    State CurrentState() const;

    static QRect DestinationRect(const QSize& box, const QSize& photo, bool stretch);

    // Palette displays (8 bits per pixel or fewer, measured once) quantise
    // colour photos too.
    static bool PaletteDisplay();
    static void SetPaletteDisplayForTesting(bool palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Showing {
        std::shared_ptr<const BoxPicture> picture;
        bool stretch = true;
        ShowTag tag;
    };

    Showing Current() const;
    PictureCache::Request RequestFor(const FitRule& fit) const;
    void RequestRepaint();
    void Draw(QPainter& painter, const Showing& showing);
    void ReportDecodeFailure(const BoxPicture& picture);

    const QSize boxSize;
    PictureCache pictures;

    mutable std::mutex mutex;
    Showing current;
    int heldThrough = 0;
    QSize deviceBox;
    std::atomic<bool> repaintPosted{false};

    // The window thread's own.
    Showing painted;
    QSet<QByteArray> reportedFiles;
};
