#pragma once

#include "base/ScopedOverride.h"

#include <QListWidget>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;

// The list box of both columns: an unsorted single-selection list of text
// entries, 12 pixels a row, a sunken 2-pixel frame, a vertical scroll bar
// only when the entries do not fit and never a horizontal one. Long entries
// are cut off and shown whole in a hint while the mouse is over them.
// Typing selects by the first letters of an entry (type-to-find); with the
// focus, the list keeps the letters typed even where the window has a key
// of one letter.
//
// Each entry may carry the exact bytes of the file name it was listed from,
// and a key of its owner's. A heading row names the rows after it: it is
// never selected, and typing never finds it. An entry may be struck
// through (greyed, a line through it), and stays in the list.
class ListBox : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 12;
    // Letters typed further apart start a new search.
    static constexpr std::chrono::milliseconds kLetterMemory{1500};

    // The time type-to-find goes by: the monotonic clock, unless a test
    // hands its own in.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    ListBox(QWidget* parent, const QRect& bounds, Clock clock = std::chrono::steady_clock::now);

    // Appends as the last row; raises "Unable to insert a line" when the
    // list cannot take another row.
    void Append(const QString& text, const QByteArray& fileName = {});
    // Inserts an entry before row (Count(): at the end); raises as Append.
    void InsertAt(int row, const QString& text, const QByteArray& fileName = {}, int key = -1);
    void InsertHeading(int row, const QString& text);
    // What a heading is drawn in, bold, in the rows' face.
    static QFont HeadingFont(QFont rowFont, const QString& heading);
    bool IsHeading(int row) const;
    void StrikeThrough(int row);
    bool IsStruckThrough(int row) const;
    int KeyAt(int row) const;
    int RowOfKey(int key) const;
    // Deletes the row at index, then selects the same position again (or
    // the new last row) if a row was selected before.
    void DeleteAt(int index);

    // Rows, frame and indent k times as large; the font is set apart.
    void SetScale(qreal k);
    int RowHeight() const { return rowHeight; }

    int Count() const { return count(); }
    QString TextAt(int index) const;
    QByteArray FileNameAt(int index) const;
    int SelectedIndex() const;

    QString TypedLetters() const { return typed; }
    bool HintVisible() const;
    QString HintText() const;

    // The most rows a list box takes, as long as the override lives (a test
    // makes it small to see a list fill up); no limit again after.
    [[nodiscard]] static ScopedOverride<int> LimitRows(int limit);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyboardSearch(const QString& search) override;

private:
    void TypeLetter(const QString& letter);
    bool SelectByPrefix(const QString& prefix);
    void SelectRow(int row);
    void ForgetLetters();
    // The letters typed so far, less those typed longer ago than
    // kLetterMemory; the time of this key kept for the next.
    void ForgetLettersAfterAPause();
    void UpdateHint(const QPoint& pos);
    void HideHint();

    int rowHeight = kRowHeight;
    QString typed;
    const Clock clock;
    std::optional<std::chrono::steady_clock::time_point> lastLetter;
    QLabel* hint = nullptr;
    int hintRow = -1;
};
