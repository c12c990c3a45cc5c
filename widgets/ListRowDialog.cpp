#include "widgets/ListRowDialog.h"

#include "widgets/Accessible.h"
#include "widgets/Buttons.h"
#include "widgets/StringGrid.h"
#include "widgets/Wheel.h"
#include "widgets/WindowFont.h"

#include <QHBoxLayout>
#include <QPushButton>

ListRowDialog::ListRowDialog(StringGrid& grid, GridRow target, const char* name, const QString& title,
                             const char* okName, QWidget* parent)
    : QDialog(parent), grid_(grid), target_(target)
{
    setObjectName(QLatin1String(name));
    setWindowTitle(title);
    setFont(WindowFont());

    ok_ = new QPushButton(QStringLiteral("Принять"), this);
    ok_->setObjectName(QLatin1String(okName));
    close_ = new QPushButton(QStringLiteral("Закрыть"), this);
    close_->setObjectName(QStringLiteral("BtnClose"));
    buttons_ = new QHBoxLayout;
    buttons_->setSpacing(6);
    buttons_->addStretch(1);
    for (QPushButton* b : {ok_, close_}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        PressOnEnter(b);
        b->setFocusPolicy(Qt::StrongFocus);
        buttons_->addWidget(b);
    }
    connect(ok_, &QPushButton::clicked, this, &ListRowDialog::writeRow);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
}

void ListRowDialog::finish(int width)
{
    WheelOnlyWithFocusIn(this);
    NameControls(this);
    if (!target_.appends()) {
        QStringList row;
        for (int c = 0; c < grid_.columnCount(); ++c)
            row << grid_.cell(c, target_.row());
        fill(row);
    }
    resize(width, sizeHint().height());
    FitScreen(this);
}

void ListRowDialog::writeRow()
{
    int row = target_.row();
    if (target_.appends()) {
        row = grid_.rowCount();
        grid_.setRows(row + 1);
    }
    const QStringList values = cells();
    for (int c = 0; c < values.size(); ++c)
        grid_.setCell(c, row, values[c]);
    accept();
}
