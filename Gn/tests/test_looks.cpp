// How the windows read: one font for all, units beside their fields, labels and
// grid headers in full, buttons apart.

#include "Gn/tests/GuiTest.h"
#include "Kontakt/TFrmKontakt.h"
#include "Sotr/TFrmSotr.h"

#include <QFrame>

namespace {

using Looks = GuiTest;

// The geometry of a widget in the coordinates of its window.
QRect InWindow(const QWidget* c) { return QRect(c->mapTo(c->window(), QPoint(0, 0)), c->size()); }

TEST_F(Looks, DialogsAndThePickerShareTheWindowFont)
{
    Open();
    QStringList fonts;
    // Each dialog becomes one string of object name, font family and point size, so the list also
    // keeps the order in which the dialogs opened. The handler rejects the dialog itself, and so
    // each click below starts with the earlier one closed.
    const auto record = [&](QDialog* d) {
        fonts << d->objectName() + u' ' + d->font().family() + u' ' + QString::number(d->font().pointSizeF());
        for (auto* b : d->findChildren<QPushButton*>())
            EXPECT_EQ(b->font(), d->font()) << b->objectName().toStdString();
        d->reject();
    };
    WhenDialogOpens(record);
    Click(Button("BitBtn1"));
    WhenDialogOpens(record);
    Click(Button("BtnAddSotr"));
    WhenDialogOpens(record);
    QTest::mouseClick(Edit("Ed_okved"), Qt::LeftButton);
    // It starts with a space so that a name plus this text has the same form as the recorded
    // strings. One comparison then covers the fonts, the order and whether all three dialogs
    // opened.
    const QString main = u' ' + w->font().family() + u' ' + QString::number(w->font().pointSizeF());
    EXPECT_EQ(fonts, (QStringList{"FrmKontakt" + main, "FrmSotr" + main, "Frm_okv" + main}));
}

// Every unit ("чел.", "мест", "дней", "тыс. руб") stands right of its number field,
// on the field's own line.
TEST_F(Looks, UnitsStandBesideTheirFields)
{
    Open();
    static const QStringList units{"чел.", "мест", "дней", "тыс. руб"};
    QList<QLineEdit*> fields{Edit("Edsrsp"), Edit("Ed1den"),    Edit("Ed1den_Dead"),
                             Edit("Eddney"), Edit("EdSredstv"), Edit("EdEduc")};
    for (int cls = 0; cls < kClassCount; ++cls)
        for (int column : {ColTotal, ColInPeriod})
            for (int row = 0; row < kCountRows; ++row)
                fields << CountEdit(cls, column, row);
    for (QLineEdit* e : fields) {
        // A page that has not been shown has no final layout, so positions are read after showing
        // it and letting the events run.
        ShowPage(PageOf(e));
        QApplication::processEvents();  // laid out
        const QRect field = InWindow(e);
        const QLabel* unit = nullptr;
        for (QLabel* l : e->parentWidget()->findChildren<QLabel*>()) {
            const QRect r = InWindow(l);
            // QRect::right() is the last pixel inside the rectangle, so a difference of 1 means
            // touching. With a field ending at 199 the label may start from 200 to 222. The
            // vertical test asks just for an overlap; the exact height is checked further down.
            if (units.contains(l->text()) && r.left() > field.right() && r.left() - field.right() < 24 &&
                r.bottom() >= field.top() && r.top() <= field.bottom())
                unit = l;
        }
        ASSERT_NE(unit, nullptr) << e->objectName().toStdString();
        const QRect r = InWindow(unit);
        // The widget's middle is not the text's middle when a label is aligned to the top. For a
        // label at 100 with contents 40 high and a font 16 high, top alignment gives 108,
        // otherwise 120.
        const int textCentre = r.top() + unit->contentsRect().top() +
                               (unit->alignment() & Qt::AlignTop ? unit->fontMetrics().height() / 2
                                                                 : unit->contentsRect().height() / 2);
        // One pixel is allowed because the halves are rounded to whole numbers.
        EXPECT_LE(qAbs(textCentre - field.center().y()), 1) << e->objectName().toStdString();
    }
}

TEST_F(Looks, LabelsOfThePagesAreNotCut)
{
    Open();
    ShowPage(Page("TabSheet3"));
    QApplication::processEvents();  // laid out
    const QString text = QStringLiteral("Дата уведомительной регистрации (дата )");
    const QLabel* label = nullptr;
    for (QLabel* l : Page("TabSheet3")->findChildren<QLabel*>())
        if (l->text() == text)
            label = l;
    ASSERT_NE(label, nullptr);
    // One line: the ")" is not left alone on a second one.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->contentsRect().width());
}

TEST_F(Looks, GridHeadersReadInFull)
{
    Open();
    for (StringGrid* grid : {Grid("StrGridKont"), Grid("StrGridSOT")}) {
        ShowPage(PageOf(grid));
        QApplication::processEvents();  // laid out
        int total = 0;
        for (int c = 0; c < grid->columnCount(); ++c) {
            QFont bold = grid->font();
            bold.setBold(true);
            // The text, its margins and the grid line.
            const int needed = QFontMetrics(bold).horizontalAdvance(grid->cell(c, 0)) + 7;
            // A title 80 pixels wide in bold needs a column of at least 87.
            EXPECT_GE(grid->columnWidth(c), needed) << grid->cell(c, 0).toStdString();
            total += grid->columnWidth(c);
        }
        // The other side of the rule: columns widened for their titles must still fit together
        // without horizontal scrolling.
        EXPECT_LE(total, grid->viewport()->width()) << grid->objectName().toStdString();
    }
}

TEST_F(Looks, DialogButtonsStandApart)
{
    Open();
    QList<int> gaps;
    const auto measure = [&](QDialog* d) {
        QApplication::processEvents();
        QList<QPushButton*> buttons = d->findChildren<QPushButton*>();
        // findChildren follows the object tree, not the screen, so the buttons are put in order
        // from left to right first.
        std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
        ASSERT_EQ(buttons.size(), 2);
        // The last 1 is taken off because right() is the last pixel inside. A button at 10 with
        // width 75 ends at 84; with the next one at 91 the gap is 6.
        gaps << buttons[1]->geometry().left() - buttons[0]->geometry().right() - 1;
        d->reject();
    };
    WhenDialogOpens(measure);
    Click(Button("BitBtn1"));
    WhenDialogOpens(measure);
    Click(Button("BtnAddSotr"));
    // A failed ASSERT in the lambda leaves just the lambda, and with an empty list the loop below
    // would check nothing.
    ASSERT_EQ(gaps.size(), 2);
    for (int gap : gaps)
        EXPECT_GE(gap, 4);
}

}  // namespace
