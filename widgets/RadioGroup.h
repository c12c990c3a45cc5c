#pragma once
// A radio group: a box named after the group, its caption and two or more items.
// The item index is −1 when no item is checked. Tab enters the group at its checked
// item only; the arrow keys move between the items.

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    // columns: 1 puts the items one under another, otherwise side by side.
    RadioGroup(const QString& name, const QString& caption, const QStringList& items, int columns,
               QWidget* parent = nullptr);

    int itemIndex() const;
    void setItemIndex(int index);
    QRadioButton* item(int index) const { return items_.value(index); }
    int count() const { return int(items_.size()); }

private:
    void updateTabStops();

    QButtonGroup* group_ = nullptr;
    QList<QRadioButton*> items_;
};
