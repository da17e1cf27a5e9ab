#pragma once

class QWidget;

// A dialog or menu opened over the window drawn at the window's scale: in
// full screen on a projector the layout is drawn several times its size,
// and a question at the desktop's own size would be too small to read
// there. Window thread.
class ScaledPopup {
public:
    // Sets popup's text, icon and margins to scale times their size; at a
    // scale of 1 leaves it as it is. Called once it has its text and
    // buttons, before it opens.
    static void Apply(QWidget& popup, qreal scale);
};
