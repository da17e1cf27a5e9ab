#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class DrawModel;

// The winners as the winner list shows them, once the record holds them:
// by prize, each prize's winners under a heading row before its first,
// the prizes in the order they were first won, and a redraw at the end of
// its prize's winners. Without prizes, neither planned nor recorded, the
// winners are in the order drawn, without headings; with them, a winner
// without a prize is under a heading of its own (NoPrizeHeading), never
// under a prize's, nor above the first heading, where the room might take
// them for its prize's. A heading stands for its prize, not for its text:
// a prize that happens to be called like the heading without a prize is
// another heading all the same.
//
// Rows: the name or the heading's text (Qt::DisplayRole) and the roles
// below. A heading can be neither selected nor chosen (no item flags).
// Only the draw's model changes them; views read them.
//
// Threads: the window thread's, like the draw's model that owns it.
class WinnerListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        // The photo's file name in the photo folder, as bytes (QByteArray);
        // none on a heading.
        FileNameRole = Qt::UserRole,
        // The prize won, or the heading's prize: empty for none (QString).
        PrizeRole,
        // The win was voided, and the record holds the void (bool).
        VoidedRole,
        // The row is a heading over its prize's winners (bool).
        HeadingRole,
        // Which of the draw's model's Winners() the row is (int); none on a
        // heading.
        WinnerRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The heading over winners without a prize, where others have one.
    static QString NoPrizeHeading();

private:
    friend class DrawModel;

    struct Row {
        int winner = -1;  // a heading's is -1
        QString name;
        QByteArray fileName;
        QString prize;
        bool voided = false;
    };

    // Lists winners (rows of theirs, winner >= 0) as one insertion for each
    // run of them under the same heading; headed: whether the raffle has
    // prizes, and so headings.
    void Insert(const std::vector<Row>& winners, bool headed);
    // The record holds the void of the winner-th winner.
    void MarkVoided(int winner);

    // The group a winner goes in: its prize's (none: "") with headings,
    // and nothing without.
    using Group = std::optional<QString>;
    void InsertRun(std::vector<Row>::const_iterator first, std::vector<Row>::const_iterator last, const Group& group);

    std::vector<Row> rows;
};
