#pragma once

#include <QListView>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;

// The list box of both columns: a view of a list model's rows, in the
// model's order, single selection, 12 pixels a row, a sunken 2-pixel frame,
// a vertical scroll bar only when the rows do not fit and never a
// horizontal one. Long rows are cut off and shown whole in a hint while the
// mouse is over them. Typing selects by the first letters of a row
// (type-to-find); with the focus, the list keeps the letters typed even
// where the window has a key of one letter. When rows go, a row selected
// before is selected again at the same position (or the new last row).
//
// A heading row names the rows after it: it is drawn bold, typing never
// finds it, and the model's flags keep it from being selected. A row may be
// struck through (greyed, a line through it), and stays in the list. Which
// of the model's roles mark them is the list's owner's to say.
//
// The list shows its model and never changes it: it holds no rows of its
// own.
class ListBox : public QListView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 12;
    // Letters typed further apart start a new search.
    static constexpr std::chrono::milliseconds kLetterMemory{1500};

    // The time type-to-find goes by: the monotonic clock, unless a test
    // hands its own in.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The model's roles (holding a bool) that mark a heading row and a row
    // struck through; -1: none.
    struct RowMarks {
        int heading = -1;
        int struckThrough = -1;
    };

    ListBox(QWidget* parent, const QRect& bounds, Clock clock = std::chrono::steady_clock::now);

    // Shows model's rows (their text: Qt::DisplayRole), marked by marks.
    // model outlives the list, or the list shows nothing once it is gone.
    void ShowModel(QAbstractItemModel* model, RowMarks marks);
    // What a heading is drawn in, bold, in the rows' face.
    static QFont HeadingFont(QFont rowFont, const QString& heading);
    bool IsHeading(int row) const;
    bool IsStruckThrough(int row) const;
    // Selects row alone, and makes it the current row.
    void SelectRow(int row);

    // Rows, frame and indent k times as large; the font is set apart.
    void SetScale(qreal k);
    int RowHeight() const { return rowHeight; }

    int Count() const;
    QString TextAt(int row) const;
    int SelectedIndex() const;

    QString TypedLetters() const { return typed; }
    bool HintVisible() const;
    QString HintText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

private:
    bool Marked(int row, int role) const;
    // Once rows have gone: the position selected before them again.
    void SelectAsBefore();
    void TypeLetter(const QString& letter);
    bool SelectByPrefix(const QString& prefix);
    void ForgetLetters();
    // The letters typed so far, less those typed longer ago than
    // kLetterMemory; the time of this key kept for the next.
    void ForgetLettersAfterAPause();
    void UpdateHint(const QPoint& pos);
    void HideHint();

    int rowHeight = kRowHeight;
    RowMarks marks;
    int selectedBeforeRemoval = -1;
    QMetaObject::Connection afterRemoval;
    QString typed;
    const Clock clock;
    std::optional<std::chrono::steady_clock::time_point> lastLetter;
    QLabel* hint = nullptr;
    int hintRow = -1;
};
