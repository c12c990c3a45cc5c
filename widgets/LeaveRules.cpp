#include "LeaveRules.h"

#include <QApplication>

LeaveRules::LeaveRules(QWidget* window) : QObject(window), window_(window)
{
    connect(qApp, &QApplication::focusChanged, this, &LeaveRules::focusChanged);
}

void LeaveRules::add(QWidget* control, std::function<void()> rule) { rules_.append({control, std::move(rule)}); }

void LeaveRules::focusChanged(QWidget* old, QWidget* now)
{
    if (!now || now->window() != window_)
        return;
    QWidget* left = old && old->window() == window_ ? old : lastFocus_.data();
    lastFocus_ = now;
    if (!left || left == now)
        return;
    const auto inside = [](QWidget* control, QWidget* w) { return w == control || control->isAncestorOf(w); };
    for (const auto& [control, rule] : rules_)
        if (inside(control, left) && !inside(control, now))
            rule();
}
