/*
 * Shows a list model's rows through a delegate that draws each row at the list's own row height.
 * Headings are drawn bold and struck-through rows greyed, going by the model roles handed to
 * ShowModel. A typed letter is claimed at ShortcutOverride in event, reaches keyPressEvent and is
 * passed to TypeLetter, which keeps the letters only while some non-heading row starts with them.
 * The injected clock decides when a pause clears them. When rows are removed, rowsAboutToBeRemoved
 * notes the selected row and the rowsRemoved connection calls SelectAsBefore. Mouse moves show a
 * hint label over rows too wide for the viewport.
 */
#include "ListBox.h"

#include "desktop/FontSubstitutes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// Rows exactly one line of the font high, drawn like the desktop's list:
// the text 2 pixels in, the selected row in the highlight colours.
class RowDelegate : public QStyledItemDelegate {
public:
    // The list is the delegate's QObject parent, so the delegate goes with it; the pointer
    // supplies row height, indent and marks.
    explicit RowDelegate(ListBox* list) : QStyledItemDelegate(list), list(list) {}

    // The height is the list's RowHeight, not the font's, so SetScale alone decides it for every
    // row.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {option.fontMetrics.horizontalAdvance(index.data().toString()) + Indent(), list->RowHeight()};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        // Colours come from the Active group, so a selected row looks the same whether or not the
        // window is active.
        if (selected)
            painter->fillRect(option.rect, pal.color(QPalette::Active, QPalette::Highlight));
        QFont font = option.font;
        QColor pen = pal.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text);
        // Heading is tested first: a row marked both heading and struck through is drawn bold and
        // not struck.
        if (list->IsHeading(index.row())) {
            font = ListBox::HeadingFont(font, index.data().toString());
        } else if (list->IsStruckThrough(index.row())) {
            font.setStrikeOut(true);
            // A selected struck-through row keeps the highlighted-text colour rather than the
            // disabled grey.
            if (!selected)
                pen = pal.color(QPalette::Disabled, QPalette::Text);
        }
        painter->setFont(font);
        painter->setPen(pen);
        // Single line, no elision: a long row is cut at the rect's right edge, and the hint shows
        // it whole.
        painter->drawText(option.rect.adjusted(Indent(), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data().toString());
        if ((option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Active)) {
            QStyleOptionFocusRect focus;
            focus.rect = option.rect;
            focus.palette = pal;
            // Tells the style what the focus frame is drawn over: the highlight on a selected row,
            // the base colour otherwise.
            focus.backgroundColor = pal.color(selected ? QPalette::Highlight : QPalette::Base);
            QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter);
        }
    }

private:
    // The text 2 pixels in at scale 1, as the frame is 2 pixels wide.
    int Indent() const { return list->lineWidth(); }

    const ListBox* list;
};

// Each tab becomes eight spaces, not a move to a tab stop: "a\tb" becomes "a", eight spaces, "b".
QString ExpandTabs(QString text) {
    return text.replace(u'\t', QString(8, u' '));
}

}  // namespace

ListBox::ListBox(QWidget* parent, const QRect& bounds, Clock clock) : QListView(parent), clock(std::move(clock)) {
    setGeometry(bounds);
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setLineWidth(2);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setItemDelegate(new RowDelegate(this));
    // Move events arrive with no button held, which the hint needs.
    viewport()->setMouseTracking(true);
    // The rows' background is painted with them (paintEvent), not filled
    // in ahead by Qt: a viewport that fills itself counts as opaque, and an
    // opaque widget is left out when its window is repainted, on the
    // assumption that its pixels are still in the window's buffer. On
    // Wayland the buffer is a new, empty one after a change of full screen
    // (the window's frame comes or goes), and the rows would stay black.
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    // The background stays in the window colour whether or not the list has the focus.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
}

QFont ListBox::HeadingFont(QFont rowFont, const QString& heading) {
    rowFont.setBold(true);
    return FontSubstitutes::OwnFace(rowFont, heading);
}

// The marks are set before setModel so the first paint reads the new roles. The old model's
// rowsRemoved connection is dropped first. With a null model nothing is connected and Count is 0.
void ListBox::ShowModel(QAbstractItemModel* model, RowMarks rowMarks) {
    marks = rowMarks;
    disconnect(afterRemoval);
    setModel(model);
    if (model)
        afterRemoval = connect(model, &QAbstractItemModel::rowsRemoved, this, &ListBox::SelectAsBefore);
}

void ListBox::SetScale(qreal k) {
    rowHeight = qRound(kRowHeight * k);
    setLineWidth(qMax(1, qRound(2 * k)));
    // Rows measure themselves once: have them measured again.
    doItemsLayout();
}

// A role below 0 means no mark. A row out of range gives an invalid index, whose data converts to
// false.
bool ListBox::Marked(int row, int role) const {
    return role >= 0 && model() && model()->index(row, 0).data(role).toBool();
}

bool ListBox::IsHeading(int row) const {
    return Marked(row, marks.heading);
}

bool ListBox::IsStruckThrough(int row) const {
    return Marked(row, marks.struckThrough);
}

void ListBox::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    // Read while the rows still exist, before the base class and the selection model act on their
    // removal.
    selectedBeforeRemoval = SelectedIndex();
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

// Example: in 5 rows, row 4 selected, rows 3 and 4 removed. Count becomes 3, so row qMin(4, 2) = 2
// is selected. With nothing selected before, the selection stays clear. A hint over a row that no
// longer exists is hidden.
void ListBox::SelectAsBefore() {
    const int selected = std::exchange(selectedBeforeRemoval, -1);
    clearSelection();
    if (selected >= 0 && Count() > 0)
        SelectRow(qMin(selected, Count() - 1));
    if (hintRow >= Count())
        HideHint();
}

int ListBox::Count() const {
    return model() ? model()->rowCount() : 0;
}

QString ListBox::TextAt(int row) const {
    return model() ? model()->index(row, 0).data().toString() : QString();
}

int ListBox::SelectedIndex() const {
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    // Single selection, so the first selected index is the only one; -1 with nothing selected or
    // no selection model.
    return selected.isEmpty() ? -1 : selected.front().row();
}

void ListBox::SelectRow(int row) {
    // ClearAndSelect makes row the only selected row and also the current index, which keyboard
    // moves start from.
    selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

// Qt's own keyboard search works differently (it restarts on a repeated
// letter, has no beep and ignores Backspace); ours is in keyPressEvent.
void ListBox::keyboardSearch(const QString&) {}

void ListBox::ForgetLetters() {
    typed.clear();
}

bool ListBox::SelectByPrefix(const QString& prefix) {
    // Rows are tried top-down, case-insensitively, with headings skipped. Example: rows "Apple"
    // and "apricot" with prefix "AP" select "Apple". An empty prefix selects the first non-heading
    // row.
    for (int row = 0; row < Count(); ++row) {
        if (!IsHeading(row) && TextAt(row).startsWith(prefix, Qt::CaseInsensitive)) {
            SelectRow(row);
            return true;
        }
    }
    return false;
}

void ListBox::ForgetLettersAfterAPause() {
    // The gap is measured from the previous key, not the first. Example: keys at 0 and 1000 ms
    // keep the letters; a key at 2600 ms (1600 > 1500) starts afresh.
    const std::chrono::steady_clock::time_point now = clock();
    if (lastLetter && now - *lastLetter > kLetterMemory)
        typed.clear();
    lastLetter = now;
}

void ListBox::TypeLetter(const QString& letter) {
    ForgetLettersAfterAPause();
    // A letter that finds nothing beeps and is not kept, so typed still finds its row. Example:
    // with typed "ap", an "x" beeps and typed stays "ap".
    if (SelectByPrefix(typed + letter))
        typed += letter;
    else
        QApplication::beep();
}

namespace {

// What a key typed adds to the letters that find an entry; empty when it
// adds nothing.
QString LetterTyped(const QKeyEvent& event) {
    const QString text = event.text();
    // Shift is allowed, so capitals and shifted symbols count. A space is printable and is typed
    // too.
    const bool printable = !text.isEmpty() && text.front().isPrint() &&
                           !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    return printable ? text : QString();
}

}  // namespace

bool ListBox::event(QEvent* event) {
    // A letter is the list's before it is a key of the window's.
    if (event->type() == QEvent::ShortcutOverride && !LetterTyped(*static_cast<QKeyEvent*>(event)).isEmpty()) {
        event->accept();
        return true;
    }
    return QListView::event(event);
}

void ListBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    // Escape ends the search and leaves no row selected.
    case Qt::Key_Escape:
        ForgetLetters();
        clearSelection();
        return;
    // After a pause the letters are cleared first, so chop removes nothing. With no letters left,
    // or none matching, the first non-heading row is selected.
    case Qt::Key_Backspace:
        ForgetLettersAfterAPause();
        typed.chop(1);
        if (typed.isEmpty() || !SelectByPrefix(typed)) {
            for (int row = 0; row < Count(); ++row) {
                if (!IsHeading(row)) {
                    SelectRow(row);
                    break;
                }
            }
        }
        return;
    case Qt::Key_PageUp:
    // Moving by keys ends the search; the move itself is Qt's.
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        ForgetLetters();
        QListView::keyPressEvent(event);
        return;
    default:
        break;
    }
    // Any other key that types a letter searches; the rest go to Qt.
    if (const QString letter = LetterTyped(*event); !letter.isEmpty()) {
        TypeLetter(letter);
        return;
    }
    QListView::keyPressEvent(event);
}

void ListBox::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(viewport());
        painter.fillRect(event->rect(), palette().color(QPalette::Base));
    }
    QListView::paintEvent(event);
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    ForgetLetters();
    QListView::mousePressEvent(event);
}

void ListBox::mouseMoveEvent(QMouseEvent* event) {
    // The base class runs first, so the hint follows whatever it has done with the move.
    QListView::mouseMoveEvent(event);
    UpdateHint(event->position().toPoint());
}

void ListBox::leaveEvent(QEvent* event) {
    HideHint();
    QListView::leaveEvent(event);
}

void ListBox::UpdateHint(const QPoint& pos) {
    const QModelIndex index = indexAt(pos);
    const bool foreground = QGuiApplication::applicationState() == Qt::ApplicationActive;
    // No hint outside the rows or while the application is not the active one.
    if (!index.isValid() || !foreground) {
        HideHint();
        return;
    }
    const QString text = index.data().toString();
    const QFontMetrics metrics(font());
    // Example: with a 200-pixel viewport and a 2-pixel frame, a 195-pixel text fits (197) and a
    // 199-pixel one (201) gets the hint.
    if (metrics.horizontalAdvance(text) + lineWidth() <= viewport()->width()) {
        HideHint();
        return;
    }
    // The label is made once, as a frameless tooltip window owned by the list, in tooltip colours
    // with one pixel left and right.
    if (!hint) {
        hint = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
        hint->setAutoFillBackground(true);
        hint->setMargin(0);
        hint->setContentsMargins(1, 0, 1, 0);
        QPalette pal = hint->palette();
        pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
        pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
        hint->setPalette(pal);
    }
    const QString expanded = ExpandTabs(text);
    // Rebuilt only for a new row, new text or a hidden label, so moving within one row leaves it
    // in place.
    if (hintRow != index.row() || hint->text() != expanded || !hint->isVisible()) {
        hint->setFont(font());
        hint->setText(expanded);
        hint->adjustSize();
        // The width is the text's; the height is one row, set at the row's top-left in screen
        // coordinates, so the label covers the row exactly.
        hint->resize(hint->width(), rowHeight);
        hint->move(viewport()->mapToGlobal(visualRect(index).topLeft()));
        hint->show();
        hintRow = index.row();
    }
}

void ListBox::HideHint() {
    if (hint)
        hint->hide();
    // -1 makes the next UpdateHint rebuild and show the label.
    hintRow = -1;
}

bool ListBox::HintVisible() const {
    return hint && hint->isVisible();
}

QString ListBox::HintText() const {
    return hint ? hint->text() : QString();
}
