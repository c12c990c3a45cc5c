#pragma once
// Whether what a GUI test does opens a modal dialog.

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <functional>

// Runs `act` and tells whether a modal dialog opened meanwhile; one that did is
// closed at once, as "Закрыть" would.
inline bool OpensADialog(const std::function<void()>& act)
{
    bool opened = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&opened] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            d->reject();
        }
    });
    watch.start();
    act();
    QTest::qWait(20);
    return opened;
}
