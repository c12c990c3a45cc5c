#include "widgets/StringGrid.h"

#include <QHeaderView>
#include <QMouseEvent>

StringGrid::StringGrid(const QString& name, const QList<int>& columnWidths, int rowHeight, QWidget* parent)
    : QTableWidget(1, int(columnWidths.size()), parent), rowHeight_(rowHeight)
{
    setObjectName(name);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->setMinimumSectionSize(rowHeight);
    horizontalHeader()->setMinimumSectionSize(8);
    for (int c = 0; c < columnWidths.size(); ++c)
        setColumnWidth(c, columnWidths[c]);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setRowHeight(0, rowHeight);
    setCurrentCell(0, 0);
    viewport()->setMouseTracking(true);
}

QString StringGrid::cell(int column, int row) const
{
    const QTableWidgetItem* it = item(row, column);
    return it ? it->text() : QString();
}

void StringGrid::setCell(int column, int row, const QString& text)
{
    if (QTableWidgetItem* it = item(row, column)) {
        it->setText(text);
        return;
    }
    auto* it = new QTableWidgetItem(text);
    if (row == 0) {  // the header row, drawn as one
        QFont f = font();
        f.setBold(true);
        it->setFont(f);
    }
    setItem(row, column, it);
    if (row == 0)
        fitHeaders();
}

// A header is read whole: its column is at least as wide, in the font the grid
// draws with once it is shown, with room for the grid line and rounding.
void StringGrid::fitHeaders()
{
    constexpr int kHeaderSlack = 8;
    for (int c = 0; c < columnCount(); ++c)
        if (item(0, c))
            setColumnWidth(c, qMax(columnWidth(c), sizeHintForIndex(model()->index(0, c)).width() + kHeaderSlack));
}

void StringGrid::showEvent(QShowEvent* event)
{
    QTableWidget::showEvent(event);
    fitHeaders();
}

void StringGrid::changeEvent(QEvent* event)
{
    QTableWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitHeaders();
}

void StringGrid::setRows(int count)
{
    const int keep = selectedRow();
    const int old = rowCount();
    setRowCount(qMax(1, count));
    for (int r = old; r < rowCount(); ++r)
        setRowHeight(r, rowHeight_);
    setSelectedRow(qMin(keep, rowCount() - 1));
}

int StringGrid::selectedRow() const { return qMax(0, currentRow()); }

void StringGrid::setSelectedRow(int row) { setCurrentCell(qBound(0, row, rowCount() - 1), qMax(0, currentColumn())); }

QList<QStringList> StringGrid::listRows() const
{
    QList<QStringList> rows;
    for (int r = 1; r < rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < columnCount(); ++c)
            cells << cell(c, r);
        rows << cells;
    }
    return rows;
}

int StringGrid::columnBorderAt(int x) const
{
    for (int c = 0; c < columnCount(); ++c) {
        const int right = columnViewportPosition(c) + columnWidth(c);
        if (qAbs(x - right) <= 3)
            return c;
    }
    return -1;
}

bool StringGrid::viewportEvent(QEvent* event)
{
    if (!columnSizing_)
        return QTableWidget::viewportEvent(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        const int c = me->button() == Qt::LeftButton ? columnBorderAt(me->position().toPoint().x()) : -1;
        if (c < 0)
            break;
        dragColumn_ = c;
        dragStartX_ = me->position().toPoint().x();
        dragStartWidth_ = columnWidth(c);
        return true;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        const int x = me->position().toPoint().x();
        if (dragColumn_ >= 0) {
            setColumnWidth(dragColumn_, qMax(8, dragStartWidth_ + x - dragStartX_));
            return true;
        }
        if (columnBorderAt(x) >= 0)
            viewport()->setCursor(Qt::SplitHCursor);
        else
            viewport()->unsetCursor();
        break;
    }
    case QEvent::MouseButtonRelease:
        if (dragColumn_ >= 0) {
            dragColumn_ = -1;
            return true;
        }
        break;
    default: break;
    }
    return QTableWidget::viewportEvent(event);
}
