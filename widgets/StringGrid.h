#pragma once
// A grid of text cells whose row 0 is an ordinary row (the list's header, written by
// the program). The user selects rows; cells change only through the program.

#include <QList>
#include <QStringList>
#include <QTableWidget>

class StringGrid : public QTableWidget {
    Q_OBJECT
public:
    StringGrid(const QString& name, const QList<int>& columnWidths, int rowHeight, QWidget* parent = nullptr);

    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString& text);
    // Row count, header row included; growing adds empty rows and keeps the selection.
    void setRows(int count);
    // The selected row: the current row, 0 when there is none.
    int selectedRow() const;
    void setSelectedRow(int row);
    // The list rows, header row left out.
    QList<QStringList> listRows() const;
    // Column widths can be dragged at the border between two cells of row 0 … n.
    void setColumnSizing(bool on) { columnSizing_ = on; }

protected:
    bool viewportEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitHeaders();
    int columnBorderAt(int x) const;

    int rowHeight_;
    bool columnSizing_ = false;
    int dragColumn_ = -1;
    int dragStartX_ = 0;
    int dragStartWidth_ = 0;
};
