#pragma once
// What the contact and the staff dialog share: one row of a list grid of the main
// window, written straight into it on "Принять"; "Закрыть" writes nothing. Each
// dialog lays out its own fields; this holds the row, the two buttons and the way
// the dialog is finished and sized.

#include <QDialog>
#include <QStringList>

class QBoxLayout;
class QPushButton;
class StringGrid;

// The row a list dialog writes: a new one at the end, or one it edits (row 0 is the
// grid's header, so no row to edit).
class GridRow {
public:
    static GridRow Append() { return GridRow(0); }
    static GridRow Edit(int row) { return GridRow(row); }
    bool appends() const { return row_ == 0; }
    int row() const { return row_; }

private:
    explicit GridRow(int row) : row_(row) {}
    int row_;
};

class ListRowDialog : public QDialog {
    Q_OBJECT
protected:
    // `name` and `title`: the dialog's objectName and caption; `okName` the
    // objectName of its "Принять".
    ListRowDialog(StringGrid& grid, GridRow target, const char* name, const QString& title, const char* okName,
                  QWidget* parent);

    // "Принять" and "Закрыть" at the right of one row, for the dialog's layout.
    QBoxLayout* buttonRow() const { return buttons_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* closeButton() const { return close_; }

    // Ends the derived constructor: fills the fields from the row edited, names the
    // controls for screen readers and sizes the dialog `width` wide within the screen.
    void finish(int width);

    // The row's cells into the fields, and the fields as the row's cells.
    virtual void fill(const QStringList& cells) = 0;
    virtual QStringList cells() const = 0;

    // "Принять": the row into the grid, then the dialog closes.
    void writeRow();

private:
    StringGrid& grid_;
    const GridRow target_;
    QPushButton* ok_;
    QPushButton* close_;
    QBoxLayout* buttons_;
};
