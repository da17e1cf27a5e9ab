#pragma once

#include "base/ScopedOverride.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <deque>

class DrawModel;

// The candidates as the candidate list shows them: one row a person, in the
// order they were listed, from their listing until the record holds their
// win. A winner's row stays until then, though the draws leave them out at
// once.
//
// Rows: the name (Qt::DisplayRole) and FileNameRole. Only the draw's model
// changes them; views read them.
//
// Threads: the window thread's, like the draw's model that owns it.
class CandidateListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        // The photo's file name in the photo folder, as bytes (QByteArray).
        FileNameRole = Qt::UserRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The most rows the list takes, as long as the override lives (a test
    // makes it small to see the list fill up); no limit again after.
    [[nodiscard]] static ScopedOverride<int> LimitRows(int limit);

private:
    friend class DrawModel;

    struct Row {
        QString name;
        QByteArray fileName;
    };

    // Appends a row; raises "Unable to insert a line", and changes nothing,
    // when the list takes no more rows.
    void Append(const QString& name, const QByteArray& fileName);
    // Removes, for each file name, the first row of that file: the rows of
    // the winners the record now holds, in as few removals as there are
    // runs of neighbouring rows.
    void Remove(const QByteArrayList& fileNames);

    // Grown a row at a time for a whole folder: a deque takes a long
    // roster without moving the rows listed so far.
    std::deque<Row> rows;
};
