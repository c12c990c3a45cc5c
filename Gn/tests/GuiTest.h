#pragma once
// The real main window, shown offscreen and active, with scripted dialogs.

#include "Clock.h"
#include "RadioGroup.h"
#include "ScriptedDialogs.h"
#include "StringGrid.h"
#include "TFrmGn.h"
#include "Translations.h"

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
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

inline void EnsureApp()
{
    static const bool translated = (InstallRussianTranslations(), true);  // as the program runs
    (void)translated;
    // Russian regional settings whatever the environment says.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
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
        for (QTimer* t : timers_)
            delete t;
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
            w->PCtrl->setCurrentWidget(PageOf(control));
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus() || control->isAncestorOf(QApplication::focusWidget()))
            << control->objectName().toStdString();
    }

    QWidget* PageOf(QWidget* control) const
    {
        for (int i = 0; i < w->PCtrl->count(); ++i)
            if (w->PCtrl->widget(i)->isAncestorOf(control))
                return w->PCtrl->widget(i);
        return nullptr;
    }

    void Click(QAbstractButton* b)
    {
        if (!b->isVisible())
            w->PCtrl->setCurrentWidget(PageOf(b));
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Runs `drive` on the next modal dialog once it is open.
    void WhenDialogOpens(std::function<void(QDialog*)> drive)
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

    template <class T>
    static T* Child(QWidget* parent, const char* name)
    {
        T* c = parent->findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    void AddKontRow(const QString& type, const QString& data)
    {
        const int r = w->StrGridKont->rowCount();
        w->StrGridKont->setRows(r + 1);
        w->StrGridKont->setCell(0, r, type);
        w->StrGridKont->setCell(1, r, data);
    }

    void AddSotrRow(const QStringList& cells)
    {
        const int r = w->StrGridSOT->rowCount();
        w->StrGridSOT->setRows(r + 1);
        for (int c = 0; c < cells.size(); ++c)
            w->StrGridSOT->setCell(c, r, cells[c]);
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<TFrmGn> w;

private:
    QList<QTimer*> timers_;
};
