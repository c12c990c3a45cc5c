#include "widgets/LeaveRules.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTimer>

namespace {

// Counts the windows shown while it lives: a leave rule that shows a message box.
class ShownWindows : public QObject {
public:
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            ++count;
        return false;
    }
};

}  // namespace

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
    const bool pressing = QGuiApplication::mouseButtons() & Qt::LeftButton;
    ShownWindows shown;
    const auto inside = [](QWidget* control, QWidget* w) { return w == control || control->isAncestorOf(w); };
    for (const auto& [control, rule] : rules_)
        if (inside(control, left) && !inside(control, now))
            rule();
    if (pressing && shown.count > 0)
        finishClick(now);
}

// The press that took the focus to a button reaches it only after the rule's message
// box has closed, and the release went to the box: the click the user made is then
// made for them, once, if the release has not come by itself meanwhile.
void LeaveRules::finishClick(QWidget* target)
{
    auto* button = qobject_cast<QAbstractButton*>(target);
    if (!button)
        return;
    QTimer::singleShot(0, button, [b = QPointer<QAbstractButton>(button)] {
        if (!b || !b->isDown())
            return;
        b->setDown(false);
        b->click();
    });
}
