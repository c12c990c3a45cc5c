/*
 * Answers the grid's questions straight from the code table and keeps no copy of the rows, so the
 * table must outlive the model and a search must stay alive while it is set here. The tint is
 * worked out at each request from the search's present results. After a new query setHighlight has
 * to be called again, even with the same pointer, or the view is not told to repaint.
 */
#include "okv_kds/OkvCodeModel.h"

#include "okv_kds/OkvWordSearch.h"

#include <QBrush>
#include <QColor>

OkvCodeModel::OkvCodeModel(const OkvCodeTable& table, QObject* parent) : QAbstractTableModel(parent), table_(table) {}

// A valid parent is a cell, and the cells of a flat table have no children.
int OkvCodeModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : table_.rowCount(); }

int OkvCodeModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant OkvCodeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const OkvCodeRow& r = table_.row(index.row());
    switch (role) {
    case Qt::DisplayRole: return (index.column() == 0 ? r.code : r.description).toString();
    case Qt::ToolTipRole:
        // Long names do not fit the column; the full text is one hover away.
        return index.column() == 1 ? QVariant(r.description.toString()) : QVariant();
    case Qt::BackgroundRole:
        if (highlight_ && highlight_->matches(index.row()))
            return QBrush(QColor(255, 244, 196));
        return {};
    default: return {};
    }
}

QVariant OkvCodeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("Код ОКВЭД") : QStringLiteral("DESCRIPTION");
}

Qt::ItemFlags OkvCodeModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void OkvCodeModel::setHighlight(const OkvWordSearch* search)
{
    highlight_ = search;
    // With no rows the last index would be row -1, which names no cell.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 1), {Qt::BackgroundRole});
}
