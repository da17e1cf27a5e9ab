/*
 * Serves the winner rows to views and lists new winners grouped under heading rows, which are rows
 * whose winner is -1. Insert splits winners into runs of one group, the prize with headings and
 * nothing without, and InsertRun puts each run after its group's last row, or at the end under a
 * new heading. data shows a heading's prize and a winner's name, and flags makes headings
 * unselectable. Insert and MarkVoided check that they run on the model's own thread.
 */
#include "WinnerListModel.h"

#include "base/ThreadCheck.h"

QString WinnerListModel::NoPrizeHeading() {
    return QStringLiteral("无奖项");
}

int WinnerListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows.size());
}

QVariant WinnerListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = rows[size_t(index.row())];
    const bool heading = row.winner < 0;
    switch (role) {
    case Qt::DisplayRole:
        // A heading with an empty prize shows NoPrizeHeading, so winners without a prize still get
        // a visible heading.
        return heading && row.prize.isEmpty() ? NoPrizeHeading() : heading ? row.prize : row.name;
    case FileNameRole:
        return heading ? QVariant() : QVariant(row.fileName);
    case PrizeRole:
        return row.prize;
    case VoidedRole:
        return row.voided;
    case HeadingRole:
        return heading;
    case WinnerRole:
        return heading ? QVariant() : QVariant(row.winner);
    default:
        return {};
    }
}

Qt::ItemFlags WinnerListModel::flags(const QModelIndex& index) const {
    if (index.isValid() && rows[size_t(index.row())].winner < 0)
        return Qt::NoItemFlags;
    return QAbstractListModel::flags(index);
}

void WinnerListModel::Insert(const std::vector<Row>& winners, bool headed) {
    CheckOnOwnThread(this, "WinnerListModel");
    // Without headings every group is nullopt, so all winners form one run, and InsertRun places
    // it after the last row.
    const auto groupOf = [headed](const Row& winner) { return headed ? Group(winner.prize) : Group(); };
    for (auto first = winners.begin(); first != winners.end();) {
        const Group group = groupOf(*first);
        auto last = first;
        while (last != winners.end() && groupOf(*last) == group)
            ++last;
        InsertRun(first, last, group);
        first = last;
    }
}

// After the group's last row so far; a group not yet listed starts under a
// heading of its own at the end. Winners without a group go after the last
// row above every heading.
void WinnerListModel::InsertRun(std::vector<Row>::const_iterator first, std::vector<Row>::const_iterator last,
                                const Group& group) {
    // under follows the heading above each row, and after ends on the group's last row. For
    // example, with rows [A, w0, B, w1], group A gives after = 1 and an insertion at 2.
    int after = -1;
    Group under;  // the group of the row: nothing above the first heading
    for (int row = 0; row < int(rows.size()); ++row) {
        if (rows[size_t(row)].winner < 0)
            under = rows[size_t(row)].prize;
        if (under == group)
            after = row;
    }
    std::vector<Row> inserted;
    // Group("") differs from nullopt, so prizeless winners get their own heading and never sit
    // above the first heading.
    if (after < 0 && group) {
        after = int(rows.size()) - 1;
        inserted.push_back({-1, {}, {}, *group, false});
    }
    inserted.insert(inserted.end(), first, last);
    const int at = after + 1;
    beginInsertRows({}, at, at + int(inserted.size()) - 1);
    rows.insert(rows.begin() + at, inserted.begin(), inserted.end());
    endInsertRows();
}

void WinnerListModel::MarkVoided(int winner) {
    CheckOnOwnThread(this, "WinnerListModel");
    for (size_t row = 0; row < rows.size(); ++row) {
        // Only the first row with this winner is marked.
        if (rows[row].winner == winner) {
            rows[row].voided = true;
            const QModelIndex changed = index(int(row));
            emit dataChanged(changed, changed, {VoidedRole});
            return;
        }
    }
}
