#include "Sotr/TFrmSotr.h"

#include "dialogs/UserDialogs.h"
#include "profile/WindowMessages.h"
#include "widgets/Buttons.h"
#include "widgets/Clock.h"
#include "widgets/DatePicker.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFrmSotr::TFrmSotr(StringGrid& grid, GridRow target, UserDialogs& dialogs, QWidget* parent)
    : ListRowDialog(grid, target, "FrmSotr", QStringLiteral("Сотрудники службы охраны труда"), "BtnOk", parent),
      dialogs_(dialogs)
{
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
    g->setRowMinimumHeight(2, 12);
    g->addLayout(buttonRow(), 3, 0, 1, 5);

    QWidget* order[] = {EdDoljn, EdFIO, EDNUd, DTUd, EdOrg, okButton(), closeButton()};
    for (int i = 1; i < 7; ++i)
        setTabOrder(order[i - 1], order[i]);
    for (int i = 0; i < 5; ++i)
        EnterPresses(order[i], okButton());
    finish(786);
}

void TFrmSotr::fill(const QStringList& cells)
{
    EdDoljn->setText(cells.value(0));
    EdFIO->setText(cells.value(1));
    EDNUd->setText(cells.value(2));
    const QString dateText = cells.value(3);
    const QDate date = dates_.read(dateText, Clock::today());
    // A date written under other regional settings: the picker keeps its initial
    // date, and the organisation is still filled so that "Принять" does not lose it.
    if (date.isValid())
        DTUd->setDate(date);
    else
        dialogs_.error(kMsgStaffDateUnreadable.arg(dateText));
    EdOrg->setText(cells.value(4));
    for (QLineEdit* e : {EdDoljn, EdFIO, EDNUd, EdOrg})
        e->home(false);  // show the start of long texts
}

QStringList TFrmSotr::cells() const
{
    return {EdDoljn->text(), EdFIO->text(), EDNUd->text(), dates_.toText(DTUd->date()), EdOrg->text()};
}
