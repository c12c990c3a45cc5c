// What a screen reader finds: Qt's accessibility tree of every page and dialog.
#include "Gn/tests/GuiTest.h"

#include "Kontakt/TFrmKontakt.h"
#include "Sotr/TFrmSotr.h"
#include "okv_kds/TFrm_okv.h"
#include "widgets/StringGrid.h"

#include <QAccessible>
#include <QSet>

namespace {

// Walks Qt's accessibility tree of the main window and of three dialogs, and fails for each shown
// interactive control whose accessible name is blank. Controls starts Walk at a window's
// interface, Walk descends depth first, Interactive picks the roles that count, and each hit
// becomes a Found for ExpectAllNamed to judge. An invisible node ends the descent, so a page or
// dialog has to be shown before it is examined. One test instead compares chosen controls with
// exact names and with parts of their descriptions.
bool Interactive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::SpinBox:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::PageTab:
    case QAccessible::Slider: return true;
    // Walk still descends through a node with an unlisted role but records nothing for it, so a
    // new kind of control needs its role added above or its missing name goes unnoticed.
    default: return false;
    }
}

// Every interactive control that is shown, with its accessible name and what it is.
struct Found {
    QString what;  // object name and role, for the failure message
    QString name;
    QString description;
    QObject* object;
};

void Walk(QAccessibleInterface* node, QList<Found>& out, QSet<QAccessibleInterface*>& seen, int depth = 0)
{
    // The root is at depth 0 and nodes down to depth 40 are visited; the limit and the seen set
    // both keep an odd or cyclic tree from recursing without end.
    if (!node || !node->isValid() || seen.contains(node) || depth > 40)
        return;
    // Marked before the children are visited, so a child that leads back here stops at once.
    seen.insert(node);
    // Drops the whole subtree, not just this node. Disabled controls are not filtered out, so they
    // need names too.
    if (node->state().invisible)
        return;
    if (Interactive(node->role())) {
        // An interface can stand for an item without a QObject of its own; the object name is then
        // left empty.
        const QString objectName = node->object() ? node->object()->objectName() : QString();
        // An edit Ed_inn holding 123 gives "Ed_inn (роль 42, «123»)", 42 being the number of
        // QAccessible::EditableText.
        out.append({QStringLiteral("%1 (роль %2, «%3»)")
                        .arg(objectName)
                        .arg(int(node->role()))
                        .arg(node->text(QAccessible::Value)),
                    node->text(QAccessible::Name), node->text(QAccessible::Description), node->object()});
    }
    for (int i = 0; i < node->childCount(); ++i)
        Walk(node->child(i), out, seen, depth + 1);
}

QList<Found> Controls(QWidget* window)
{
    QList<Found> out;
    QSet<QAccessibleInterface*> seen;
    Walk(QAccessible::queryAccessibleInterface(window), out, seen);
    return out;
}

void ExpectAllNamed(QWidget* window, const char* where)
{
    const QList<Found> found = Controls(window);
    // Without this an empty walk would pass, as the loop below would have nothing to check.
    EXPECT_FALSE(found.isEmpty()) << where;
    // EXPECT rather than ASSERT, so one run lists every unnamed control; a name of spaces alone
    // counts as missing.
    for (const Found& f : found)
        EXPECT_FALSE(f.name.trimmed().isEmpty()) << where << ": " << f.what.toStdString();
}

}  // namespace

class Accessible : public GuiTest {};

TEST_F(Accessible, EveryControlOfEveryPageHasAName)
{
    Open();
    // Controls on the pages not currently shown are invisible to Walk, hence one pass for each
    // page.
    for (int i = 0; i < Tabs()->count(); ++i) {
        ShowPage(Tabs()->widget(i));
        QCoreApplication::processEvents();
        // The temporary UTF-8 bytes live until the end of this full statement, long enough for the
        // call to use the pointer.
        ExpectAllNamed(w.get(), Tabs()->tabText(i).toUtf8().constData());
    }
    // The disabled boxes of the last page too.
    Radio("RGrpUlutshenie")->setItemIndex(1);
    ShowPage(Page("TabSheet8"));
    Box("CBFizMer")->setChecked(true);
    ExpectAllNamed(w.get(), "физ. культура, всё доступно");
}

TEST_F(Accessible, NamesFromCaptionsDescriptionsFromHints)
{
    Open();
    // The rows look up live widgets, so the window must be open before this table is built.
    struct Case {
        QWidget* control;
        QString name;
        // An empty list leaves the description unchecked.
        QStringList description;  // parts the description holds
    } cases[] = {
        {Edit("Ed_inn"),
         QStringLiteral("ИНН"),
         {QStringLiteral("Обязательное поле."), QStringLiteral("впишите СВОЙ ИНН!")}},
        {Edit("Ed_name"),
         QStringLiteral("Название"),
         {QStringLiteral("Обязательное поле."),
          QStringLiteral("Только название предприятия. Без организционно-правовой формы Например: Северная")}},
        {Edit("Ed_opf"), QStringLiteral("Организационно-правовая форма"), {QStringLiteral("ООО или ГБУЗ")}},
        {Edit("Ed_isp_tlf"), QStringLiteral("телефон"), {}},
        {Combo("CombRn"), QStringLiteral("Район"), {QStringLiteral("Обязательное поле.")}},
        {Grid("StrGridKont"), QStringLiteral("Контактная информация"), {QStringLiteral("Обязательное поле.")}},
        {Grid("StrGridSOT"), QStringLiteral("Работники службы охраны труда"), {}},
        {Edit("EdSredstv"),
         QStringLiteral("Израсходовано средств на мероприятия по охране труда"),
         {QStringLiteral("Значение в ТЫСЯЧАХ РУБЛЕЙ!"), QStringLiteral("В единицах: тыс. руб.")}},
        {Edit("Edsrsp"),
         QStringLiteral("Среднесписочная численность работающих"),
         {QStringLiteral("В единицах: чел.")}},
        {DateEdit("DTDUR"), QStringLiteral("Дата уведомительной регистрации (дата )"), {}},
        {Box("CBLongKolD"), QStringLiteral("Коллективный договор продлен"), {}},
        {Radio("RGrpOcenka")->item(1),
         QStringLiteral("Да"),
         {QStringLiteral("Завершена специальная оценка условий труда")}},
        {CountEdit(2, ColInPeriod, 2),
         QStringLiteral("из них: женщин"),
         {QStringLiteral("Класс условий труда 3.1, в отчетном периоде."), QStringLiteral("В единицах: чел.")}},
        {Edit("EdEduc"),
         QStringLiteral("Количество обученных по вопросам охраны труда, в том числе в аккредитованных "
                        "организациях, оказывающих услугу по обучению работодателей и работников вопросам "
                        "охраны труда"),
         {}},
        {Box("CBFizMer_GTO"), Box("CBFizMer_GTO")->accessibleName(), {}},
        {Button("BitBtn4"), QStringLiteral("Назад"), {}},
        {Button("BitBtn5"), QStringLiteral("Далее"), {}},
        {Button("BtnLoadPr"), QStringLiteral("Загрузить"), {}},
    };
    for (const Case& c : cases) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.control);
        // Stops the test here, because the lines below dereference the interface.
        ASSERT_NE(a, nullptr) << c.control->objectName().toStdString();
        // On Linux a list box is named by its shown item, its caption is a relation.
        const QString name = qobject_cast<QComboBox*>(c.control) ? c.control->accessibleName()
                                                                 : a->text(QAccessible::Name);
        EXPECT_EQ(name, c.name) << c.control->objectName().toStdString();
        // Each part may stand anywhere in the description; neither their order nor any further
        // text matters.
        for (const QString& part : c.description)
            EXPECT_TRUE(a->text(QAccessible::Description).contains(part))
                << c.control->objectName().toStdString() << ": " << a->text(QAccessible::Description).toStdString();
    }
    // This box's row in the table takes its expected name from the box itself, so the wording is
    // checked only here, by its beginning.
    EXPECT_TRUE(Box("CBFizMer_GTO")->accessibleName().startsWith(QStringLiteral("организация и проведение физкульт.")));
}

TEST_F(Accessible, DialogsHaveNamesToo)
{
    Open();
    {
        // Shown with show(), so the test carries on without waiting for the dialog to close; the
        // block destroys it before the next one is made and while its parent window still exists.
        TFrmKontakt k(*Grid("StrGridKont"), GridRow::Append(), w.get());
        k.show();
        ExpectAllNamed(&k, "FrmKontakt");
        // ExpectAllNamed accepts any text that is not blank, so the exact caption of this field is
        // checked separately.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(Find<QLineEdit>(k, "EdKontakt"))->text(QAccessible::Name),
                  QStringLiteral("Контактные данные"));
    }
    {
        TFrmSotr s(*Grid("StrGridSOT"), GridRow::Append(), dialogs, w.get());
        s.show();
        ExpectAllNamed(&s, "FrmSotr");
    }
    {
        TFrm_okv o(dialogs, QString(), w.get());
        o.show();
        QCoreApplication::processEvents();
        ExpectAllNamed(&o, "Frm_okv");
    }
}
