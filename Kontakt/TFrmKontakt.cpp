#include "TFrmKontakt.h"

#include "Accessible.h"
#include "Buttons.h"
#include "KeyFilters.h"
#include "StringGrid.h"
#include "Wheel.h"
#include "WindowFont.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFrmKontakt::TFrmKontakt(StringGrid& grid, bool addMode, int editRow, QWidget* parent)
    : QDialog(parent), grid_(grid), addMode_(addMode), editRow_(editRow), input_(this)
{
    setObjectName(QStringLiteral("FrmKontakt"));
    setWindowTitle(QStringLiteral("Контактная информация"));
    setFont(WindowFont());

    auto* g = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("Тип контакта"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ComBTypeK = new QComboBox(this);
    ComBTypeK->setObjectName(QStringLiteral("ComBTypeK"));
    ComBTypeK->addItems({QStringLiteral("Телефон"), QStringLiteral("Факс"),
                         QStringLiteral("Электронная почта"), QStringLiteral("Сайт")});
    ComBTypeK->setCurrentIndex(0);
    ComBTypeK->setMinimumWidth(281);
    LblKontkt = new QLabel(QStringLiteral("Контактные данные"), this);
    LblKontkt->setObjectName(QStringLiteral("LblKontkt"));
    EdKontakt = new QLineEdit(this);
    EdKontakt->setObjectName(QStringLiteral("EdKontakt"));
    EdKontakt->setMinimumWidth(281);
    BtnOK = new QPushButton(QStringLiteral("Принять"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    for (QPushButton* b : {BtnOK, BtnClose}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        PressOnEnter(b);
        b->setFocusPolicy(Qt::StrongFocus);
    }
    Label1->setBuddy(ComBTypeK);
    LblKontkt->setBuddy(EdKontakt);
    g->addWidget(Label1, 0, 0);
    g->addWidget(ComBTypeK, 0, 1);
    g->addWidget(LblKontkt, 1, 0);
    g->addWidget(EdKontakt, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnClose);
    g->addLayout(buttons, 2, 0, 1, 2);
    g->setColumnStretch(1, 1);
    setTabOrder(ComBTypeK, EdKontakt);
    setTabOrder(EdKontakt, BtnOK);
    setTabOrder(BtnOK, BtnClose);

    connect(BtnOK, &QPushButton::clicked, this, &TFrmKontakt::BtnOKClick);
    connect(BtnClose, &QPushButton::clicked, this, &TFrmKontakt::BtnCloseClick);
    input_.attach(ComBTypeK, [](const QString&, QChar k) { return ListOnlyKey(k); });
    input_.attach(EdKontakt, [this](const QString& t, QChar k) { return EdKontaktKeyPress(t, k); });

    EnterPresses(ComBTypeK, BtnOK);
    WheelOnlyWithFocusIn(this);
    NameControls(this);
    FormCreate();
    resize(428 + 20, sizeHint().height());
    FitScreen(this);
}

void TFrmKontakt::FormCreate()
{
    if (addMode_)
        return;
    const QString type = grid_.cell(0, editRow_);
    int index = -1;
    for (int i = 0; i < ComBTypeK->count(); ++i)
        if (ComBTypeK->itemText(i).compare(type, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    ComBTypeK->setCurrentIndex(index);
    EdKontakt->setText(grid_.cell(1, editRow_));
}

QChar TFrmKontakt::EdKontaktKeyPress(const QString& text, QChar key)
{
    if (key != QChar(kEnter))
        return key;
    if (!text.isEmpty())
        BtnOKClick();
    return QChar();  // Enter itself is swallowed
}

void TFrmKontakt::BtnOKClick()
{
    int row = editRow_;
    if (addMode_) {
        row = grid_.rowCount();
        grid_.setRows(row + 1);
    }
    grid_.setCell(0, row, ComBTypeK->currentText());
    grid_.setCell(1, row, EdKontakt->text());
    accept();
}

void TFrmKontakt::BtnCloseClick()
{
    reject();
}
