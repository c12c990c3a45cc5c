/*
 * Builds the dialog that edits one contact row, with the type in cell 0 and the data in cell 1.
 * The base class ListRowDialog receives the grid and the target row. fill() loads the cells into
 * the two controls and cells() returns them, so both must keep the same order. Keys reach the
 * controls through input_, and Enter in the text edit writes the row.
 */
#include "Kontakt/TFrmKontakt.h"

#include "widgets/Buttons.h"
#include "widgets/KeyFilters.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFrmKontakt::TFrmKontakt(StringGrid& grid, GridRow target, QWidget* parent)
    : ListRowDialog(grid, target, "FrmKontakt", QStringLiteral("Контактная информация"), "BtnOK", parent), input_(this)
{
    auto* g = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("Тип контакта"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ComBTypeK = new QComboBox(this);
    ComBTypeK->setObjectName(QStringLiteral("ComBTypeK"));
    ComBTypeK->addItems({QStringLiteral("Телефон"), QStringLiteral("Факс"), QStringLiteral("Электронная почта"),
                         QStringLiteral("Сайт")});
    ComBTypeK->setCurrentIndex(0);
    ComBTypeK->setMinimumWidth(281);
    LblKontkt = new QLabel(QStringLiteral("Контактные данные"), this);
    LblKontkt->setObjectName(QStringLiteral("LblKontkt"));
    EdKontakt = new QLineEdit(this);
    EdKontakt->setObjectName(QStringLiteral("EdKontakt"));
    EdKontakt->setMinimumWidth(281);
    Label1->setBuddy(ComBTypeK);
    LblKontkt->setBuddy(EdKontakt);
    g->addWidget(Label1, 0, 0);
    g->addWidget(ComBTypeK, 0, 1);
    g->addWidget(LblKontkt, 1, 0);
    g->addWidget(EdKontakt, 1, 1);
    g->addLayout(buttonRow(), 2, 0, 1, 2);
    g->setColumnStretch(1, 1);
    setTabOrder(ComBTypeK, EdKontakt);
    // Each call links one pair, so the calls have to follow the chain in order from the first
    // control to the last.
    setTabOrder(EdKontakt, okButton());
    setTabOrder(okButton(), closeButton());

    input_.attach(ComBTypeK, [](const QString&, QChar k) { return ListOnlyKey(k); });
    input_.attach(EdKontakt, [this](const QString& t, QChar k) { return EdKontaktKeyPress(t, k); });
    // Only the combo box needs this: in EdKontakt, Enter is handled by EdKontaktKeyPress().
    EnterPresses(ComBTypeK, okButton());
    finish(428 + 20);
}

void TFrmKontakt::fill(const QStringList& cells)
{
    const QString type = cells.value(0);
    // Stays at -1 for a type that is not in the list. The box then shows no choice, and cells()
    // returns an empty type.
    int index = -1;
    for (int i = 0; i < ComBTypeK->count(); ++i)
        if (ComBTypeK->itemText(i).compare(type, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    ComBTypeK->setCurrentIndex(index);
    EdKontakt->setText(cells.value(1));
}

QStringList TFrmKontakt::cells() const { return {ComBTypeK->currentText(), EdKontakt->text()}; }

QChar TFrmKontakt::EdKontaktKeyPress(const QString& text, QChar key)
{
    if (key != QChar(kEnter))
        return key;
    // With no text, Enter does nothing, so it cannot write a contact without data.
    if (!text.isEmpty())
        writeRow();
    return QChar();  // Enter itself is swallowed
}
