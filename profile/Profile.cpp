#include "profile/Profile.h"

#include "profile/Districts.h"
#include "profile/Fields.h"
#include "profile/RecordFields.h"
#include "profile/Upgrade.h"
#include "profile/Win1251.h"

#include <cstring>

Profile::Counts Profile::ZeroCounts()
{
    Counts c;
    for (auto& cls : c)
        for (auto& col : cls)
            col.fill(QStringLiteral("0"));
    return c;
}

QString NotANumberMessage(const QString& text)
{
    return QStringLiteral("«%1» не является допустимым целым числом").arg(text);
}

std::optional<int32_t> ParseInt32(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    if (i == text.size())
        return std::nullopt;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + (c - u'0');
        if (v > int64_t(INT32_MAX) + 1)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX || v < INT32_MIN)
        return std::nullopt;
    return static_cast<int32_t>(v);
}

namespace {

std::optional<Error> ToInt(const QString& control, const QString& text, int32_t& out)
{
    const auto v = ParseInt32(text);
    if (!v)
        return Error{NotANumberMessage(text), Error::NotANumber, control};
    out = *v;
    return std::nullopt;
}

// `member`: the record's list, whose row names the list control.
Error TooManyRows(const char* member, int rows, int max, const char* what)
{
    return Error{QStringLiteral("В списке %1 %2 строк, а в профиле помещается не более %3. Удалите лишние строки.")
                     .arg(QString::fromUtf8(what))
                     .arg(rows)
                     .arg(max),
                 Error::TooManyRows, QLatin1String(FindField(member)->control)};
}

template <int Rows, int Cols>
void StoreRows(const QList<QStringList>& grid, ShortString<100> (&rows)[Rows][Cols])
{
    for (int k = 0; k < grid.size(); ++k)
        for (int c = 0; c < Cols; ++c)
            SetText(rows[k][c], grid[k].value(c));
}

uint8_t ItemByte(int index) { return static_cast<uint8_t>(index); }

// A byte above the last item selects the last item.
int ItemIndex(uint8_t b) { return b > 1 ? 1 : b; }

void CountsToForm(const TProfileRec& rec, Profile& f)
{
    for (int b = 0; b < kClassCount; ++b)
        for (int r = 0; r < kCountRows; ++r) {
            f.count(b, ColTotal, r) = QString::number(rec.Classes[b].Total[r]);
            f.count(b, ColInPeriod, r) = QString::number(rec.Classes[b].InPeriod[r]);
        }
}

int ClampCount(int32_t count, int max) { return count < 0 ? 0 : count > max ? max : count; }

}  // namespace

std::optional<Error> FormToRecord(const Profile& f, TProfileRec& rec)
{
    if (f.contacts.size() > kMaxKontRows)
        return TooManyRows("KontRows", f.contacts.size(), kMaxKontRows, "контактов");
    if (f.staff.size() > kMaxSotrRows)
        return TooManyRows("SotrRows", f.staff.size(), kMaxSotrRows, "работников службы охраны труда");

    rec.Version = kProfileVersion;
    SetText(rec.Signature, QStringLiteral("ОРГЛИСТ"));

    // Texts and answers first, then the numbers: the first text that is no number stops it.
    for (const FieldDef& d : kFields) {
        if ((d.kind == FieldKind::Text || d.kind == FieldKind::Date) && d.text)
            SetFieldText(rec, d, f.*d.text);
        else if (d.kind == FieldKind::Choice)
            SetFieldNumber(rec, d, ItemByte(f.*d.item));
    }
    for (const FieldDef& d : kFields)
        if (d.kind == FieldKind::Number) {
            int32_t v = 0;
            if (auto e = ToInt(QLatin1String(d.control), f.*d.text, v))
                return e;
            SetFieldNumber(rec, d, v);
        }

    // The exceptions.
    QString okved = f.okved;
    if (okved.endsWith(u'.'))
        okved.chop(1);
    SetText(rec.Okved, okved);

    rec.RnCode = f.district >= 0 && f.district < Districts().size() ? f.district + 1 : 0;

    for (int b = 0; b < kClassCount; ++b) {
        TClassCounts& block = rec.Classes[b];
        block.ClassNo = b + 1;
        for (int col = 0; col < 2; ++col) {
            int32_t* values = col == ColTotal ? block.Total : block.InPeriod;
            for (int r = 0; r < kCountRows; ++r)
                if (auto e = ToInt(CountEditName(b, col, r), f.count(b, col, r), values[r]))
                    return e;
        }
    }

    // A term only with an agreement.
    SetText(rec.Dur, f.dog == 1 ? f.dur : QString());

    rec.LongKolD = f.longKolD ? 1 : 0;

    std::memset(rec.FizMer, 0, sizeof rec.FizMer);
    if (f.ulutshenie == 1 && f.fizMer) {
        rec.FizMer[0] = 1;
        for (int i = 0; i < 6; ++i)
            rec.FizMer[i + 1] = f.*kFizMerSubBoxes[i] ? 1 : 0;
    }
    rec.FizMer[7] = f.fizMerBisnes ? 1 : 0;

    StoreRows(f.contacts, rec.KontRows);
    rec.KontCount = f.contacts.size();
    StoreRows(f.staff, rec.SotrRows);
    rec.SotrCount = f.staff.size();
    return std::nullopt;
}

int KontRowsInUse(const TProfileRec& rec) { return ClampCount(rec.KontCount, kMaxKontRows); }
int SotrRowsInUse(const TProfileRec& rec) { return ClampCount(rec.SotrCount, kMaxSotrRows); }

void RecordToForm(const TProfileRec& rec, Profile& f)
{
    for (const FieldDef& d : kFields) {
        if (d.kind == FieldKind::Text && d.text)
            f.*d.text = FieldText(rec, d);
        else if (d.kind == FieldKind::Number)
            f.*d.text = QString::number(FieldNumber(rec, d));
        else if (d.kind == FieldKind::Choice)
            f.*d.item = ItemIndex(uint8_t(FieldNumber(rec, d)));
    }

    // The exceptions: fields the load leaves alone keep the snapshot's values.
    f.district = DistrictIndexFromCode(rec.RnCode);
    if (f.ocenka == 1)
        f.dPrikaza = GetText(rec.DPrikaza);
    if (f.expertiza == 1)
        f.dZaklExp = GetText(rec.DZaklExp);
    if (rec.Dur.len != 0)
        f.dur = GetText(rec.Dur);
    if (rec.LongKolD == 0 || rec.LongKolD == 1)
        f.longKolD = rec.LongKolD == 1;

    f.contacts = ListRows(rec.KontRows, KontRowsInUse(rec));
    f.staff = ListRows(rec.SotrRows, SotrRowsInUse(rec));
    CountsToForm(rec, f);

    f.fizMer = rec.FizMer[0] == 1;
    for (int i = 0; i < 6; ++i)
        f.*kFizMerSubBoxes[i] = f.fizMer && rec.FizMer[i + 1] == 1;
    f.fizMerBisnes = rec.FizMer[7] == 1;
}

// The older layout reads as its upgrade: what it lacks is zero there, and zero reads
// as an empty text, an unticked box and an untouched date.
void RecordToForm(const TProfileRecOld& rec, Profile& f) { RecordToForm(ToCurrentLayout(rec), f); }

void ClearListCells(TProfileRec& rec)
{
    for (int k = 0; k < KontRowsInUse(rec); ++k)
        for (auto& cell : rec.KontRows[k])
            cell.len = 0;
    for (int k = 0; k < SotrRowsInUse(rec); ++k)
        for (auto& cell : rec.SotrRows[k])
            cell.len = 0;
}
