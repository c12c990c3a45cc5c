#include "widgets/RadioGroup.h"

#include "widgets/MeasuredLabel.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>

RadioGroup::RadioGroup(const QString& name, const QString& caption, const QStringList& items, int columns,
                       QWidget* parent)
    : QGroupBox(parent), group_(new QButtonGroup(this))
{
    setObjectName(name);
    setAccessibleName(caption);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    auto* label = new MeasuredLabel(caption, this);
    label->setObjectName(name + QStringLiteral("_caption"));
    label->setWordWrap(true);
    row->addWidget(label, 1);

    QBoxLayout* itemBox = columns == 1 ? static_cast<QBoxLayout*>(new QVBoxLayout)
                                       : static_cast<QBoxLayout*>(new QHBoxLayout);
    itemBox->setSpacing(columns == 1 ? 2 : 12);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        b->setObjectName(QStringLiteral("%1_%2").arg(name).arg(i));
        group_->addButton(b, i);
        itemBox->addWidget(b);
        items_ << b;
    }
    row->addLayout(itemBox);
    setFocusProxy(items_.value(0));
    connect(group_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (!on)
            return;
        updateTabStops();
    });
    updateTabStops();
}

int RadioGroup::itemIndex() const { return group_->checkedId(); }

void RadioGroup::setItemIndex(int index)
{
    if (index >= 0 && index < items_.size()) {
        items_[index]->setChecked(true);
        return;
    }
    if (itemIndex() < 0)
        return;
    group_->setExclusive(false);
    for (QRadioButton* b : items_)
        b->setChecked(false);
    group_->setExclusive(true);
    updateTabStops();
}

void RadioGroup::updateTabStops()
{
    const int checked = qMax(0, itemIndex());
    for (int i = 0; i < items_.size(); ++i)
        items_[i]->setFocusPolicy(i == checked ? Qt::StrongFocus : Qt::ClickFocus);
    setFocusProxy(items_.value(checked));
}
