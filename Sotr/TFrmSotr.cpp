#include "TFrmSotr.h"

#include "Accessible.h"
#include "Buttons.h"
#include "Clock.h"
#include "DatePicker.h"
#include "WindowMessages.h"
#include "StringGrid.h"
#include "UserDialogs.h"
#include "WindowFont.h"
#include "Wheel.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFrmSotr::TFrmSotr(StringGrid& grid, bool addMode, int editRow, UserDialogs& dialogs,
                   QWidget* parent)
    : QDialog(parent), grid_(grid), addMode_(addMode), editRow_(editRow), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("FrmSotr"));
    setWindowTitle(QStringLiteral("Сотрудники службы охраны труда"));
    setFont(WindowFont());

    auto* g = new QGridLayout(this);
    g->setHorizontalSpacing(8);
    auto field = [&](int column, const QString& label, QWidget* w, int width) {
        auto* l = new QLabel(label, this);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        l->setBuddy(w);
        // The widths are the dialog's at its size; on a small screen the fields narrow.
        w->setMinimumWidth(qMin(width, 90));
        g->addWidget(l, 0, column);
        g->addWidget(w, 1, column, Qt::AlignTop);
        g->setColumnStretch(column, width);
    };
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    EdDoljn = edit("EdDoljn");
    EdFIO = edit("EdFIO");
    EDNUd = edit("EDNUd");
    DTUd = new DatePicker(QStringLiteral("DTUd"), this);
    DTUd->setDate(QDate(2014, 6, 3));
    EdOrg = edit("EdOrg");
    field(0, QStringLiteral("Должность работника"), EdDoljn, 169);
    field(1, QStringLiteral("Ф.И.О. работника"), EdFIO, 129);
    field(2, QStringLiteral("№ удостоверения о проверке знаний"), EDNUd, 121);
    field(3, QStringLiteral("дата выдачи удостоверения"), DTUd, 121);
    field(4, QStringLiteral("Название организации, выдавшей удостоверение"), EdOrg, 209);

    BtnOk = new QPushButton(QStringLiteral("Принять"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch(1);
    for (QPushButton* b : {BtnOk, BtnClose}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        PressOnEnter(b);
        b->setFocusPolicy(Qt::StrongFocus);
        buttons->addWidget(b);
    }
    g->setRowMinimumHeight(2, 12);
    g->addLayout(buttons, 3, 0, 1, 5);

    QWidget* order[] = {EdDoljn, EdFIO, EDNUd, DTUd, EdOrg, BtnOk, BtnClose};
    for (int i = 1; i < 7; ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(BtnOk, &QPushButton::clicked, this, &TFrmSotr::BtnOkClick);
    connect(BtnClose, &QPushButton::clicked, this, &TFrmSotr::BtnCloseClick);

    for (QWidget* f : {static_cast<QWidget*>(EdDoljn), static_cast<QWidget*>(EdFIO), static_cast<QWidget*>(EDNUd),
                       static_cast<QWidget*>(DTUd), static_cast<QWidget*>(EdOrg)})
        EnterPresses(f, BtnOk);
    WheelOnlyWithFocusIn(this);
    NameControls(this);
    FormCreate();
    resize(786, sizeHint().height());
    FitScreen(this);
}

void TFrmSotr::FormCreate()
{
    if (addMode_)
        return;
    EdDoljn->setText(grid_.cell(0, editRow_));
    EdFIO->setText(grid_.cell(1, editRow_));
    EDNUd->setText(grid_.cell(2, editRow_));
    const QString dateText = grid_.cell(3, editRow_);
    const QDate date = dates_.read(dateText, Clock::today());
    // A date written under other regional settings: the picker keeps its initial
    // date, and the organisation is still filled so that "Принять" does not lose it.
    if (date.isValid())
        DTUd->setDate(date);
    else
        dialogs_.error(kMsgStaffDateUnreadable.arg(dateText));
    EdOrg->setText(grid_.cell(4, editRow_));
    for (QLineEdit* e : {EdDoljn, EdFIO, EDNUd, EdOrg})
        e->home(false);  // show the start of long texts
}

void TFrmSotr::BtnOkClick()
{
    int row = editRow_;
    if (addMode_) {
        row = grid_.rowCount();
        grid_.setRows(row + 1);
    }
    grid_.setCell(0, row, EdDoljn->text());
    grid_.setCell(1, row, EdFIO->text());
    grid_.setCell(2, row, EDNUd->text());
    grid_.setCell(3, row, dates_.toText(DTUd->date()));
    grid_.setCell(4, row, EdOrg->text());
    accept();
}

void TFrmSotr::BtnCloseClick()
{
    reject();
}
