#pragma once
// The real main window, shown offscreen and active, with scripted dialogs.

#include "Gn/TFrmGn.h"
#include "profile/ClassLayout.h"
#include "tests/ModalDialogs.h"
#include "tests/ScriptedDialogs.h"
#include "widgets/Clock.h"
#include "widgets/RadioGroup.h"
#include "widgets/StringGrid.h"
#include "widgets/Translations.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

inline void EnsureApp()
{
    static const bool translated = (InstallRussianTranslations(), true);  // as the program runs
    (void)translated;
    // Russian regional settings whatever the environment says.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

// A control of `window` by its objectName, the name users' scripts and tests know it by.
template <class T>
T* Find(const QWidget& window, const char* name)
{
    T* c = window.findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << "no control " << name;
    return c;
}

// A count edit of the class pages: [class][ColTotal | ColInPeriod][row M, W, J, 18, I].
inline QLineEdit* FindCountEdit(const QWidget& window, int cls, int column, int row)
{
    return Find<QLineEdit>(window, qPrintable(CountEditName(cls, column, row)));
}

// The six sub-measure boxes of "физ. культура", in the order of their flags.
inline std::array<QCheckBox*, 6> FindFizMerSubBoxes(const QWidget& window)
{
    std::array<QCheckBox*, 6> boxes{};
    const char* names[] = {"CBFizMer_kompensacia", "CBFizMer_GTO",       "CBFizMer_ozdorovlenie",
                           "CBFizMer_inventar",    "CBFizMer_ploshadka", "CBFizMer_club"};
    for (size_t i = 0; i < boxes.size(); ++i)
        boxes[i] = Find<QCheckBox>(window, names[i]);
    return boxes;
}

// Types text as key presses, one character at a time (Cyrillic included).
inline void TypeText(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        const int key = c.unicode() < 128 ? QChar(c).toUpper().unicode() : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

class GuiTest : public ::testing::Test {
protected:
    // The day the window is created on; tests that care set it before Open().
    QDate today{2024, 3, 15};

    void SetUp() override { EnsureApp(); }

    void Open()
    {
        Clock::set(QDateTime(today, QTime(9, 30)));
        w = std::make_unique<TFrmGn>(dialogs);
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }

    void TearDown() override
    {
        qDeleteAll(timers_);
        timers_.clear();  // a test may tear down and open again
        w.reset();
        Clock::set(std::nullopt);
    }

    // Gives a control the keyboard focus as a click or Tab would; leave rules of the
    // control that had it run.
    void Focus(QWidget* control)
    {
        if (!w->isActiveWindow()) {  // back from a dialog
            w->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        }
        if (!control->isVisible())
            ShowPage(PageOf(control));
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus() || control->isAncestorOf(QApplication::focusWidget()))
            << control->objectName().toStdString();
    }

    // Brings a page up as the user does: a click on its tab.
    void ShowPage(QWidget* page)
    {
        QTabWidget* tabs = Tabs();
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(page)).center());
        ASSERT_EQ(tabs->currentWidget(), page) << page->objectName().toStdString();
    }

    QWidget* PageOf(QWidget* control) const
    {
        for (int i = 0; i < Tabs()->count(); ++i)
            if (Tabs()->widget(i)->isAncestorOf(control))
                return Tabs()->widget(i);
        return nullptr;
    }

    void Click(QAbstractButton* b)
    {
        if (!b->isVisible())
            ShowPage(PageOf(b));
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Runs `drive` on the next modal dialog once it is open.
    void WhenDialogOpens(const std::function<void(QDialog*)>& drive)
    {
        auto* t = new QTimer;
        timers_ << t;
        t->setInterval(5);
        QObject::connect(t, &QTimer::timeout, [t, drive] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                t->stop();
                drive(d);
            }
        });
        t->start();
    }

    // The window's controls by name and kind.
    QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(*w, name); }
    QPushButton* Button(const char* name) const { return Find<QPushButton>(*w, name); }
    QCheckBox* Box(const char* name) const { return Find<QCheckBox>(*w, name); }
    RadioGroup* Radio(const char* name) const { return Find<RadioGroup>(*w, name); }
    StringGrid* Grid(const char* name) const { return Find<StringGrid>(*w, name); }
    QDateEdit* DateEdit(const char* name) const { return Find<QDateEdit>(*w, name); }
    QComboBox* Combo(const char* name) const { return Find<QComboBox>(*w, name); }
    QLabel* Label(const char* name) const { return Find<QLabel>(*w, name); }
    QWidget* Page(const char* name) const { return Find<QWidget>(*w, name); }
    QTabWidget* Tabs() const { return Find<QTabWidget>(*w, "PCtrl"); }
    QLineEdit* CountEdit(int cls, int column, int row) const { return FindCountEdit(*w, cls, column, row); }
    std::array<QCheckBox*, 6> FizMerSubBoxes() const { return FindFizMerSubBoxes(*w); }

    void AddKontRow(const QString& type, const QString& data)
    {
        const int r = Grid("StrGridKont")->rowCount();
        Grid("StrGridKont")->setRows(r + 1);
        Grid("StrGridKont")->setCell(0, r, type);
        Grid("StrGridKont")->setCell(1, r, data);
    }

    void AddSotrRow(const QStringList& cells)
    {
        const int r = Grid("StrGridSOT")->rowCount();
        Grid("StrGridSOT")->setRows(r + 1);
        for (int c = 0; c < cells.size(); ++c)
            Grid("StrGridSOT")->setCell(c, r, cells[c]);
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<TFrmGn> w;

private:
    QList<QTimer*> timers_;
};
