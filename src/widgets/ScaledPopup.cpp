#include "ScaledPopup.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <iterator>

namespace {

// The widest a message box's text grows before it wraps, at the desktop's
// size, and the widest the box grows on a screen: the limits Qt's message
// box keeps to.
constexpr int kTextWidthAtMost = 500;
constexpr int kBoxWidthAtMost = 1000;
constexpr int kBoxWidthBelowScreen = 480;

void ScaleIcon(QMessageBox& box, qreal scale) {
    const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxInformation,
                                            QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
                                            QStyle::SP_MessageBoxQuestion};
    const int icon = int(box.icon());
    if (icon <= 0 || icon >= int(std::size(icons)))
        return;
    const int size = qRound(box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box) * scale);
    // A themed icon comes at the sizes it has, none as large as this.
    const QPixmap pixmap = box.style()->standardIcon(icons[icon], nullptr, &box).pixmap(size);
    box.setIconPixmap(pixmap.width() >= size
                          ? pixmap
                          : pixmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The box's text as wide as it would be at the desktop's size, scaled, as
// far as the box may grow: the box otherwise wraps it at the width it keeps
// to at the desktop's size.
void WidenText(QMessageBox& box, qreal scale) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
    const auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!label || !icon || !grid)
        return;
    int boxAtMost = kBoxWidthAtMost;
    if (const QScreen* screen = box.screen())
        boxAtMost = std::min(boxAtMost, screen->availableGeometry().width() - kBoxWidthBelowScreen);
    const QMargins margins = grid->contentsMargins();
    const int beside = margins.left() + margins.right() + 2 * std::max(grid->horizontalSpacing(), 0) +
                       icon->sizeHint().width();
    const int atMost = std::min(qRound(kTextWidthAtMost * scale), boxAtMost - beside);
    const QRect text = QFontMetrics(box.font()).boundingRect(QRect(0, 0, atMost, 1 << 20), Qt::TextWordWrap, box.text());
    label->setMinimumWidth(text.width());
}

}  // namespace

void ScaledPopup::Apply(QWidget& popup, qreal scale) {
    if (scale == 1)
        return;
    const QSize before = popup.sizeHint();
    // The size the desktop gives it, in pixels, whatever unit it was set in.
    QFont font = popup.font();
    font.setPixelSize(qRound(QFontInfo(font).pixelSize() * scale));
    popup.setFont(font);
    auto* box = qobject_cast<QMessageBox*>(&popup);
    if (box) {
        ScaleIcon(*box, scale);
    } else {
        // A menu's margins stay as they were, and its text would be cut.
        popup.setMinimumWidth(qRound(before.width() * scale));
    }
    if (QLayout* layout = popup.layout()) {
        const QMargins margins = layout->contentsMargins();
        layout->setContentsMargins(qRound(margins.left() * scale), qRound(margins.top() * scale),
                                   qRound(margins.right() * scale), qRound(margins.bottom() * scale));
        if (layout->spacing() > 0)
            layout->setSpacing(qRound(layout->spacing() * scale));
    }
    if (box)
        WidenText(*box, scale);
}
