/*
 * Keeps the candidate rows that views read. Rows are appended one at a time, up to a shared limit
 * that a scope can lower. Recorded winners' rows are removed in batches, with one removal per run
 * of neighbouring rows.
 */
#include "CandidateListModel.h"

#include "base/Failure.h"
#include "base/ThreadCheck.h"

#include <QHash>

#include <climits>
#include <vector>

namespace {

// A function-local static, shared by every model; INT_MAX means no limit at all.
int& RowLimit() {
    static int limit = INT_MAX;
    return limit;
}

}  // namespace

ScopedOverride<int> CandidateListModel::LimitRows(int limit) {
    return {RowLimit(), limit};
}

int CandidateListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows.size());
}

QVariant CandidateListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.name;
    case FileNameRole:
        return row.fileName;
    default:
        return {};
    }
}

void CandidateListModel::Append(const QString& name, const QByteArray& fileName) {
    CheckOnOwnThread(this, "CandidateListModel");
    const int row = int(rows.size());
    // Checked before beginInsertRows, so a refused row changes nothing: with limit 2 and two rows,
    // the third Append raises.
    if (row >= RowLimit())
        Failure{QStringLiteral("Unable to insert a line")}.Raise();
    beginInsertRows({}, row, row);
    rows.push_back({name, fileName});
    endInsertRows();
}

void CandidateListModel::Remove(const QByteArrayList& fileNames) {
    CheckOnOwnThread(this, "CandidateListModel");
    // Counts each name, so names a, a over rows a, b, a remove rows 0 and 2; a name without a row
    // removes nothing.
    QHash<QByteArray, int> wanted;
    for (const QByteArray& fileName : fileNames)
        ++wanted[fileName];
    std::vector<bool> removed(rows.size(), false);
    for (size_t row = 0; row < rows.size() && !wanted.isEmpty(); ++row) {
        const auto it = wanted.find(rows[row].fileName);
        if (it == wanted.end())
            continue;
        removed[row] = true;
        if (--*it == 0)
            wanted.erase(it);
    }
    // From the end, so that the rows before a run keep their numbers.
    for (int last = int(rows.size()) - 1; last >= 0; --last) {
        if (!removed[size_t(last)])
            continue;
        int first = last;
        // Widens to the first row of the removed run that ends at last.
        while (first > 0 && removed[size_t(first - 1)])
            --first;
        beginRemoveRows({}, first, last);
        rows.erase(rows.begin() + first, rows.begin() + last + 1);
        endRemoveRows();
        // The loop's decrement then resumes just before the run.
        last = first;
    }
}
