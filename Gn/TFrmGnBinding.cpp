// The window ↔ the profile: the load applies a record to the controls in the order
// that lets their rules run as they would for the user; the snapshot reads them back.
#include "Gn/TFrmGn.h"
#include "Gn/TFrmGnInternal.h"

#include "profile/Fields.h"
#include "profile/Inn.h"
#include "profile/LoadCommand.h"
#include "profile/WindowMessages.h"
#include "widgets/Clock.h"
#include "widgets/RadioGroup.h"
#include "widgets/StringGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace {

using gn::kTypingLimit;
using gn::SetFlagged;

void SetWholeText(QLineEdit* e, const QString& text)
{
    if (text.size() > e->maxLength())
        e->setMaxLength(int(text.size()));
    e->setText(text);
    const int wanted = std::max(e->property(kTypingLimit).toInt(), int(text.size()));
    if (e->maxLength() > wanted)
        e->setMaxLength(wanted);
}

// A stored date into its picker; a text that is no date gives today.
void SetLoadedDate(QDateEdit* d, const DateText& dates, const QString& text)
{
    const QDate date = dates.read(text, Clock::today());
    d->setDate(date.isValid() ? date : Clock::today());
}

}  // namespace

// ---- Load -----------------------------------------------------------------------

void TFrmGn::applyLoadedInn(const QString& inn)
{
    SetWholeText(Ed_inn, inn);
    const bool valid = CheckInn(Ed_inn->text());
    if (!valid)
        dialogs_.message(kMsgInnWillFail);
    SetFlagged(Ed_inn, !valid);
}

namespace {

void SetRows(StringGrid* grid, const QList<QStringList>& rows)
{
    grid->setRows(int(rows.size()) + 1);
    for (int k = 0; k < rows.size(); ++k)
        for (int c = 0; c < grid->columnCount(); ++c)
            grid->setCell(c, k + 1, rows[k].value(c));
}

}  // namespace

// The fields in load order, each into its control by name and kind; the exceptions
// stand at their places in the walk.
void TFrmGn::applyProfile(const Profile& f, bool older, bool durStored)
{
    for (const FieldDef& d : kFields) {
        if (!d.control && d.kind != FieldKind::Counts)
            continue;
        if (older && d.currentOnly()) {
            clearAbsent(d);
            continue;
        }
        const QString name = QLatin1String(d.control ? d.control : "");
        switch (d.kind) {
        case FieldKind::Text:
        case FieldKind::Number:
            if (d.text == &Profile::inn)
                applyLoadedInn(f.inn);
            else if (d.has(field::KeepWhole))
                SetWholeText(findChild<QLineEdit*>(name), f.*d.text);
            else
                findChild<QLineEdit*>(name)->setText(f.*d.text);
            break;
        case FieldKind::Choice: findChild<RadioGroup*>(name)->setItemIndex(f.*d.item); break;
        case FieldKind::District: findChild<QComboBox*>(name)->setCurrentIndex(f.*d.item); break;
        case FieldKind::Rows:
            SetRows(findChild<StringGrid*>(name), d.offset == offsetof(TProfileRec, KontRows) ? f.contacts : f.staff);
            break;
        // The exceptions.
        case FieldKind::Flag: applyAgreementExtension(f); break;
        case FieldKind::Date:
            if (d.text == &Profile::dur        ? durStored
                : d.text == &Profile::dPrikaza ? RGrpOcenka->itemIndex() == 1
                                               : RGrpExpertiza->itemIndex() == 1)
                SetLoadedDate(findChild<QDateEdit*>(name), dates_, f.*d.text);
            break;
        case FieldKind::Counts:
            for (int cls = 0; cls < kClassCount; ++cls)
                for (int col = 0; col < 2; ++col)
                    for (int row = 0; row < kCountRows; ++row)
                        countEdits[cls][col][row]->setText(f.count(cls, col, row));
            break;
        case FieldKind::FlagSet: applySportMeasures(f); break;
        case FieldKind::Stored: break;
        }
    }
}

// The agreement's extension and term go with the agreement.
void TFrmGn::applyAgreementExtension(const Profile& f)
{
    CBLongKolD->setChecked(f.longKolD);
    const bool dog = RGRpDog->itemIndex() == 1;
    CBLongKolD->setEnabled(dog);
    DTDUR->setEnabled(dog);
}

void TFrmGn::applySportMeasures(const Profile& f)
{
    CBFizMer->setChecked(f.fizMer);  // its click rule may untick it again
    const bool measures = CBFizMer->isChecked();
    const auto boxes = fizMerSubBoxes();
    for (int i = 0; i < 6; ++i) {
        if (!measures)
            boxes[i]->setEnabled(false);
        boxes[i]->setChecked(measures && f.*kFizMerSubBoxes[i]);
    }
    CBFizMer_bisnes->setChecked(f.fizMerBisnes);
}

// A field the older layout has not: its control as a fresh window has it. A date
// it has not stays as it is.
void TFrmGn::clearAbsent(const FieldDef& d)
{
    const QString name = QLatin1String(d.control);
    switch (d.kind) {
    case FieldKind::Text: findChild<QLineEdit*>(name)->clear(); break;
    case FieldKind::Flag: findChild<QCheckBox*>(name)->setChecked(false); break;
    case FieldKind::FlagSet:
        CBFizMer->setChecked(false);
        for (QCheckBox* b : fizMerSubBoxes()) {
            b->setEnabled(false);
            b->setChecked(false);
        }
        CBFizMer_bisnes->setChecked(false);
        break;
    default: break;
    }
}

void TFrmGn::applyRecord(const TProfileRec& rec)
{
    Profile f = snapshot();
    RecordToForm(rec, f);
    applyProfile(f, false, rec.Dur.len != 0);
}

void TFrmGn::applyRecord(const TProfileRecOld& rec)
{
    Profile f = snapshot();
    RecordToForm(rec, f);
    applyProfile(f, true, false);
}

// ---- Snapshot -----------------------------------------------------------------

Profile TFrmGn::snapshot() const
{
    Profile f;
    // The plain fields by their controls' names and kinds.
    for (const FieldDef& d : kFields) {
        if (!d.control)
            continue;
        const QString name = QLatin1String(d.control);
        switch (d.kind) {
        case FieldKind::Text:
        case FieldKind::Number: f.*d.text = findChild<QLineEdit*>(name)->text(); break;
        case FieldKind::Choice: f.*d.item = findChild<RadioGroup*>(name)->itemIndex(); break;
        case FieldKind::Date: f.*d.text = dates_.toText(findChild<QDateEdit*>(name)->date()); break;
        case FieldKind::District: f.*d.item = findChild<QComboBox*>(name)->currentIndex(); break;
        case FieldKind::Rows:
            f.*(d.offset == offsetof(TProfileRec, KontRows) ? &Profile::contacts : &Profile::staff) =
                findChild<StringGrid*>(name)->listRows();
            break;
        default: break;
        }
    }
    // The exceptions.
    f.longKolD = CBLongKolD->isChecked();
    for (int cls = 0; cls < kClassCount; ++cls)
        for (int col = 0; col < 2; ++col)
            for (int row = 0; row < kCountRows; ++row)
                f.count(cls, col, row) = countEdits[cls][col][row]->text();
    f.fizMer = CBFizMer->isChecked();
    const auto boxes = fizMerSubBoxes();
    for (int i = 0; i < 6; ++i)
        f.*kFizMerSubBoxes[i] = boxes[i]->isChecked();
    f.fizMerBisnes = CBFizMer_bisnes->isChecked();
    return f;
}
