// The window ↔ the profile: the load applies a record to the controls in the order
// that lets their rules run as they would for the user; the snapshot reads them back.
#include "TFrmGn.h"
#include "TFrmGnInternal.h"

#include "Clock.h"
#include "Fields.h"
#include "Inn.h"
#include "LoadCommand.h"
#include "RadioGroup.h"
#include "StringGrid.h"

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
        dialogs_.message(kMsgLoadedInnInvalid);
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

// Steps shared by both layouts from the district on: district, code, INN, head,
// figures, the collective agreement.
// Contacts, the service answer, staff.
void TFrmGn::applyLists(const Profile& f)
{
    SetRows(StrGridKont, f.StrGridKont);
    RGrpSot->setItemIndex(f.RGrpSot);
    SetRows(StrGridSOT, f.StrGridSOT);
}

void TFrmGn::applyEnterpriseTexts(const Profile& f)
{
    SetWholeText(Ed_opf, f.Ed_opf);
    SetWholeText(Ed_name, f.Ed_name);
    SetWholeText(Ed_doljn, f.Ed_doljn);
    SetWholeText(Ed_np, f.Ed_np);
    SetWholeText(Ed_adr, f.Ed_adr);
}

void TFrmGn::applyCommon(const Profile& f)
{
    CombRn->setCurrentIndex(f.CombRn);
    SetWholeText(Ed_okved, f.Ed_okved);
    applyLoadedInn(f.Ed_inn);
    SetWholeText(Ed_fio, f.Ed_fio);
    SetWholeText(EdYear, f.EdYear);
    RGrpPeriod->setItemIndex(f.RGrpPeriod);
    Edsrsp->setText(f.Edsrsp);
    Ed1den->setText(f.Ed1den);
    Ed1den_Dead->setText(f.Ed1den_Dead);
    Eddney->setText(f.Eddney);
    EdSredstv->setText(f.EdSredstv);
    RGRpDog->setItemIndex(f.RGRpDog);
}

// The five answers, the order and the expert review, the 70 counts and training.
void TFrmGn::applyAnswersAndCounts(const Profile& f)
{
    RGrpUlutshenie->setItemIndex(f.RGrpUlutshenie);
    RGrpAttRuk->setItemIndex(f.RGrpAttRuk);
    RGrpKomissia->setItemIndex(f.RGrpKomissia);
    RGrpKabOT->setItemIndex(f.RGrpKabOT);
    RGrpOcenka->setItemIndex(f.RGrpOcenka);
    EdNPrikaza->setText(f.EdNPrikaza);
    if (RGrpOcenka->itemIndex() == 1)
        SetLoadedDate(DTPrikaza, dates_, f.DTPrikaza);
    RGrpExpertiza->setItemIndex(f.RGrpExpertiza);
    EdNZaklExp->setText(f.EdNZaklExp);
    if (RGrpExpertiza->itemIndex() == 1)
        SetLoadedDate(DTZaklExp, dates_, f.DTZaklExp);
    for (int cls = 0; cls < kClassCount; ++cls)
        for (int col = 0; col < 2; ++col)
            for (int row = 0; row < kCountRows; ++row)
                countEdits[cls][col][row]->setText(f.count(cls, col, row));
    EdEduc->setText(f.EdEduc);
}

void TFrmGn::applyRecord(const TProfileRec& rec)
{
    Profile f = snapshot();
    RecordToForm(rec, f);

    applyEnterpriseTexts(f);
    Ed_isp_fio->setText(f.Ed_isp_fio);
    Ed_isp_tlf->setText(f.Ed_isp_tlf);
    applyLists(f);
    applyCommon(f);

    CBLongKolD->setChecked(f.CBLongKolD);
    const bool dog = RGRpDog->itemIndex() == 1;
    CBLongKolD->setEnabled(dog);
    DTDUR->setEnabled(dog);
    if (rec.Dur.len != 0)
        SetLoadedDate(DTDUR, dates_, f.DTDUR);

    applyAnswersAndCounts(f);

    CBFizMer->setChecked(f.CBFizMer);  // its click rule may untick it again
    const bool measures = CBFizMer->isChecked();
    const auto boxes = fizMerSubBoxes();
    for (int i = 0; i < 6; ++i) {
        if (!measures)
            boxes[i]->setEnabled(false);
        boxes[i]->setChecked(measures && f.*kFizMerSubBoxes[i]);
    }
    CBFizMer_bisnes->setChecked(f.CBFizMer_bisnes);
}

void TFrmGn::applyRecord(const TProfileRecOld& rec)
{
    Profile f = snapshot();
    RecordToForm(rec, f);

    CBFizMer->setChecked(false);
    for (QCheckBox* b : fizMerSubBoxes()) {
        b->setEnabled(false);
        b->setChecked(false);
    }
    CBFizMer_bisnes->setChecked(false);
    Ed_isp_fio->clear();
    Ed_isp_tlf->clear();

    applyEnterpriseTexts(f);
    CBLongKolD->setChecked(false);
    applyLists(f);
    applyCommon(f);
    applyAnswersAndCounts(f);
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
        case FieldKind::Number:
            f.*d.text = findChild<QLineEdit*>(name)->text();
            break;
        case FieldKind::Choice:
            f.*d.item = findChild<RadioGroup*>(name)->itemIndex();
            break;
        case FieldKind::Date:
            f.*d.text = dates_.toText(findChild<QDateEdit*>(name)->date());
            break;
        case FieldKind::District:
            f.*d.item = findChild<QComboBox*>(name)->currentIndex();
            break;
        case FieldKind::Rows:
            f.*(d.offset == offsetof(TProfileRec, KontRows) ? &Profile::StrGridKont : &Profile::StrGridSOT) =
                findChild<StringGrid*>(name)->listRows();
            break;
        default:
            break;
        }
    }
    // The exceptions.
    f.CBLongKolD = CBLongKolD->isChecked();
    for (int cls = 0; cls < kClassCount; ++cls)
        for (int col = 0; col < 2; ++col)
            for (int row = 0; row < kCountRows; ++row)
                f.count(cls, col, row) = countEdits[cls][col][row]->text();
    f.CBFizMer = CBFizMer->isChecked();
    const auto boxes = fizMerSubBoxes();
    for (int i = 0; i < 6; ++i)
        f.*kFizMerSubBoxes[i] = boxes[i]->isChecked();
    f.CBFizMer_bisnes = CBFizMer_bisnes->isChecked();
    return f;
}
