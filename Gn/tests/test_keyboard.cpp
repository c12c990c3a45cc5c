// Keys that work the same in the main window and both list dialogs: Enter on a
// focused button presses it; a list box's choice is never typed.

#include "Gn/tests/GuiTest.h"
#include "Kontakt/TFrmKontakt.h"

#include <QAbstractItemView>
#include <QInputMethodEvent>
#include <string_view>

namespace {

// A key as the window system delivers it: to the focused widget of the active window.
void Press(QWidget* window, Qt::Key key, const QString& text = {})
{
    QTest::sendKeyEvent(QTest::Click, window->windowHandle(), key, text, Qt::NoModifier);
}

using Keyboard = GuiTest;

TEST_F(Keyboard, EnterPressesTheFocusedButtonOfTheWindow)
{
    Open();
    const auto enterOn = [this](QPushButton* b) {
        Focus(b);
        Press(w.get(), Qt::Key_Return);
    };
    ShowPage(Tabs()->widget(2));
    enterOn(Button("BitBtn5"));
    EXPECT_EQ(Tabs()->currentIndex(), 3);
    enterOn(Button("BitBtn4"));
    enterOn(Button("BitBtn4"));
    EXPECT_EQ(Tabs()->currentIndex(), 1);

    QStringList opened;
    for (QPushButton* b : {Button("BitBtn1"), Button("BtnAddSotr")}) {
        WhenDialogOpens([&](QDialog* d) {
            opened << d->objectName();
            d->reject();
        });
        enterOn(b);
    }
    EXPECT_EQ(opened, (QStringList{"FrmKontakt", "FrmSotr"}));

    enterOn(Button("BtnLoadPr"));
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_EQ(dialogs.shown.last().kind, ScriptedDialogs::Shown::OpenFile);
    dialogs.clear();
    enterOn(Button("BtnSavePr"));  // an empty INN stops the save at its first check
    EXPECT_FALSE(dialogs.shown.isEmpty());

    enterOn(Button("BtnClose"));
    EXPECT_FALSE(w->isVisible());
}

TEST_F(Keyboard, EnterPressesTheFocusedButtonOfAListDialog)
{
    Open();
    const struct {
        const char* open;  // the list button's objectName
        const char* button;
        int rowsAfter;
    } cases[] = {
        {"BitBtn1", "BtnOK", 2},
        {"BitBtn1", "BtnClose", 1},
        {"BtnAddSotr", "BtnOk", 2},
        {"BtnAddSotr", "BtnClose", 1},
    };
    for (const auto& c : cases) {
        StringGrid* grid = c.open == std::string_view("BitBtn1") ? Grid("StrGridKont") : Grid("StrGridSOT");
        grid->setRows(1);
        bool closed = false;
        WhenDialogOpens([&](QDialog* d) {
            auto* b = d->findChild<QPushButton*>(QLatin1String(c.button));
            ASSERT_NE(b, nullptr);
            b->setFocus(Qt::TabFocusReason);
            Press(d, Qt::Key_Return);
            closed = !d->isVisible();
            if (!closed)
                d->reject();
        });
        Click(Button(c.open));
        EXPECT_TRUE(closed) << c.button;
        EXPECT_EQ(grid->rowCount(), c.rowsAfter) << c.button;
    }
}

// Letters typed into a list box, closed or with its list open, and composed text
// leave the choice as it was; the arrows and Enter still choose.
TEST_F(Keyboard, LettersNeverChooseAListItem)
{
    Open();
    const auto typeLetters = [](QWidget* window, QAbstractItemView* list) {
        for (const QString& letter : {QStringLiteral("Ш"), QStringLiteral("Я"), QStringLiteral("э")})
            Press(window, Qt::Key_unknown, letter);
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("Ш"));
        QApplication::sendEvent(list ? static_cast<QWidget*>(list) : QApplication::focusWidget(), &composed);
    };
    // Closed, then open with Enter to take what is highlighted; then the arrows.
    const auto check = [&](QComboBox* box, int start) {
        box->setCurrentIndex(start);
        typeLetters(box->window(), nullptr);
        EXPECT_EQ(box->currentIndex(), start) << box->objectName().toStdString();
        box->showPopup();
        QWidget* popup = box->view()->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        typeLetters(popup, box->view());
        Press(popup, Qt::Key_Return);
        EXPECT_FALSE(popup->isVisible());
        EXPECT_EQ(box->currentIndex(), start) << box->objectName().toStdString();
        box->showPopup();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        Press(popup, Qt::Key_Down);
        Press(popup, Qt::Key_Return);
        EXPECT_EQ(box->currentIndex(), start + 1) << box->objectName().toStdString();
    };
    Focus(Combo("CombRn"));
    check(Combo("CombRn"), 0);

    bool checked = false;
    WhenDialogOpens([&](QDialog* d) {
        auto* k = qobject_cast<TFrmKontakt*>(d);
        Find<QComboBox>(*k, "ComBTypeK")->setFocus(Qt::TabFocusReason);
        check(Find<QComboBox>(*k, "ComBTypeK"), 0);
        checked = true;
        d->reject();
    });
    Click(Button("BitBtn1"));
    EXPECT_TRUE(checked);
}

}  // namespace
