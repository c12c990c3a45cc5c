#include "profile/SaveCommand.h"

#include "base/WholeFile.h"
#include "profile/BaseName.h"
#include "profile/Fields.h"
#include "profile/Inn.h"
#include "profile/ProfileFile.h"
#include "profile/Rules.h"
#include "profile/WindowMessages.h"

namespace {

QString U8(const char* s) { return QString::fromUtf8(s); }

// A text that must be a whole number; shows the conversion error when it is not.
bool ReadInt(const QString& text, UserDialogs& dialogs, int32_t& out)
{
    const auto v = ParseInt32(text);
    if (!v) {
        dialogs.error(NotANumberMessage(text));
        return false;
    }
    out = *v;
    return true;
}

// Check 9. False stops the save.
bool CheckStaffList(const Profile& f, UserDialogs& dialogs, SaveResult& result)
{
    const auto n = f.staff.size();
    const StaffVerdict staff = CheckStaff(f.sot, n);
    if (staff == StaffVerdict::ListedWithoutService) {
        if (!dialogs.question(kMsgStaffWithoutService.arg(n))) {
            dialogs.message(kMsgStaffServiceCancelled);
            return false;
        }
    } else if (staff == StaffVerdict::NoneListed) {
        dialogs.message(kMsgStaffNone);
        result.showStaffPage = true;
        return false;
    } else if (staff == StaffVerdict::OnlyOne) {
        dialogs.message(kMsgStaffOnlyOne);
        if (!dialogs.question(kMsgStaffOnlyOne + kMsgStaffOnlyOneGoOn)) {
            dialogs.message(kMsgStaffListCancelled);
            result.showStaffPage = true;
            return false;
        }
    }
    return true;
}

// Check 10: workplaces assessed in the period never above the total, class by class.
bool CheckClasses(const Profile& f, UserDialogs& dialogs)
{
    for (int b = 0; b < kClassCount; ++b) {
        int32_t inPeriod = 0, total = 0;
        if (!ReadInt(f.count(b, ColInPeriod, 0), dialogs, inPeriod) ||
            !ReadInt(f.count(b, ColTotal, 0), dialogs, total))
            return false;
        if (!InPeriodWithinTotal(inPeriod, total)) {
            dialogs.message(kMsgInPeriodAboveTotal.arg(QLatin1String(kWorkClasses[b].label)));
            return false;
        }
    }
    return true;
}

// Checks 11 and 12. False stops the save.
bool CheckYearAndPeriod(const Profile& f, UserDialogs& dialogs, const QDate& today)
{
    int32_t year = 0;
    if (!ReadInt(f.year, dialogs, year))
        return false;
    if (year != today.year()) {
        if (!dialogs.question(YearQuestion(f.year, today.year()))) {
            dialogs.message(kMsgSaveCancelled);
            return false;
        }
    }
    const int m = today.month();
    const bool early = m <= 6 && f.period == 0;  // the half-year is not over yet
    const bool late = m >= 8 && f.period == 1;   // the year is not over yet
    if (early || late) {
        if (!dialogs.question(PeriodQuestion(early))) {
            dialogs.message(kMsgSaveCancelled);
            return false;
        }
    }
    return true;
}

}  // namespace

SaveResult RunSaveCommand(const Profile& f, TProfileRec& rec, UserDialogs& dialogs, const QDate& today,
                          ReportHooks* report)
{
    SaveResult result;
    result.innValid = CheckInn(f.inn);
    if (!result.innValid) {
        dialogs.message(kMsgInnRefused);
        return result;
    }
    for (const FieldDef* r : RequiredFields())
        if (StripSpaces(f.*r->text).isEmpty()) {
            dialogs.message(U8(r->requiredMessage));
            return result;
        }
    if (!CheckStaffList(f, dialogs, result) || !CheckClasses(f, dialogs) || !CheckYearAndPeriod(f, dialogs, today))
        return result;

    if (report)
        if (const auto err = report->open(dialogs)) {
            dialogs.error(err->message);
            return result;
        }

    if (const auto err = FormToRecord(f, rec)) {
        // Too many list rows is a refusal of ours; a bad number is a conversion failure.
        if (err->code == Error::TooManyRows)
            dialogs.message(err->message);
        else
            dialogs.error(err->message);
        return result;
    }
    const QString baseName = ProfileBaseName(rec);
    // Both files are written beside their places first and replace the old ones only
    // when the profile is on disk, so that a failed save leaves the old pair as it was.
    std::optional<StagedFile> pdf;
    if (report) {
        auto bytes = report->exportReport(f);  // a report that cannot be made never stops the save
        if (bytes.ok() && !bytes->isEmpty())
            if (auto staged = StageWholeFile(baseName + QStringLiteral(".pdf"), *bytes); staged.ok())
                pdf = std::move(*staged);
    }
    const QString fileName = baseName + QStringLiteral(".pf");
    auto profile = StageWholeFile(fileName, ProfileBytes(rec));
    if (!profile.ok()) {
        dialogs.error(profile.error().message);
        return result;
    }
    if (const auto err = profile->commit()) {
        dialogs.error(err->message);
        return result;
    }
    if (pdf && !pdf->commit())
        result.reportFileName = baseName + QStringLiteral(".pdf");
    result.saved = true;
    result.fileName = fileName;
    dialogs.message(kMsgSaved + fileName);
    return result;
}
