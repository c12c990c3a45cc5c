#include "widgets/Accessible.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace {

const char kUnitOf[] = "orglistUnitOf";

// One line of plain words: line breaks and runs of spaces become one space, the
// star of a required field and the arrows of "<< Назад" go. Plain string operations:
// this runs for every label of the window before its first frame.
QString Spoken(const QString& label, bool* required = nullptr)
{
    QString text = label.simplified();
    const bool star = text.endsWith(u'*');
    if (required)
        *required = star;
    if (star)
        text = text.chopped(1).trimmed();
    if (text.startsWith(u"<<"))
        text = text.sliced(2).trimmed();
    if (text.endsWith(u">>"))
        text = text.chopped(2).trimmed();
    if (text.endsWith(u':'))
        text.chop(1);
    return text.trimmed();
}

void AddDescription(QWidget* w, const QString& part)
{
    if (part.isEmpty())
        return;
    const QString now = w->accessibleDescription();
    if (!now.contains(part))
        w->setAccessibleDescription(now.isEmpty() ? part : now + u' ' + part);
}

}  // namespace

QLabel* CaptionOf(QWidget* control, QLabel* label)
{
    label->setBuddy(control);
    return label;
}

QLabel* UnitOf(QWidget* control, QLabel* label)
{
    label->setProperty(kUnitOf, QVariant::fromValue(static_cast<QObject*>(control)));
    return label;
}

void NameControls(QWidget* window)
{
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    // Captions first: the label of a control.
    for (QWidget* w : all) {
        auto* label = qobject_cast<QLabel*>(w);
        if (!label || !label->buddy())
            continue;
        bool required = false;
        const QString name = Spoken(label->text(), &required);
        QWidget* control = label->buddy();
        if (control->accessibleName().isEmpty())
            control->setAccessibleName(name);
        if (required)
            AddDescription(control, QStringLiteral("Обязательное поле."));
    }
    for (QWidget* w : all) {
        // A button's own caption, cleaned; a control with no caption but a hint is
        // named by its hint (the picker's arrow buttons).
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->accessibleName().isEmpty()) {
            const QString text = Spoken(b->text());
            if (!text.isEmpty() && text != b->text())
                b->setAccessibleName(text);
        }
        if (!w->toolTip().isEmpty() && !qobject_cast<QLabel*>(w)) {
            const QString hint = Spoken(w->toolTip());
            auto* b = qobject_cast<QAbstractButton*>(w);
            if (w->accessibleName().isEmpty() && !(b && !b->text().isEmpty()))
                w->setAccessibleName(hint);
            else
                AddDescription(w, hint);
        }
        if (auto* r = qobject_cast<QRadioButton*>(w))
            if (auto* g = qobject_cast<QGroupBox*>(r->parentWidget()))
                AddDescription(r, Spoken(g->accessibleName().isEmpty() ? g->title() : g->accessibleName()));
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (auto* control = qobject_cast<QWidget*>(label->property(kUnitOf).value<QObject*>()))
                AddDescription(control, QStringLiteral("В единицах: %1.").arg(Spoken(label->text())));
        }
    }
}
