#pragma once
// "Сохранить": the checks on the window's fields, the report, the profile file.

#include "base/Error.h"
#include "dialogs/UserDialogs.h"
#include "profile/Profile.h"
#include "profile/ProfileRec.h"

#include <QDate>
#include <QString>
#include <optional>

// The printable report as the save sees it; the window supplies the real one.
class ReportHooks {
public:
    virtual ~ReportHooks() = default;
    // Opens the template. An error ends the save, which shows it; a missing template is
    // not such a failure: it shows its message and the save goes on without a report.
    virtual std::optional<Error> open(UserDialogs& dialogs) = 0;
    // Fills the template and prints it: the PDF's bytes, none without a template. The
    // save writes them beside the profile file.
    virtual Result<QByteArray> exportReport(const Profile& form) = 0;
};

struct SaveResult {
    bool innValid = false;       // the INN shown black when valid, red when not
    bool showStaffPage = false;  // the page "Служба ОТ" becomes active
    bool saved = false;
    QString fileName;        // base name + ".pf", in the current directory
    QString reportFileName;  // base name + ".pdf" when the report was written with it
};

// Runs the whole command on a snapshot of the window. `rec` is the program's one
// record: filled here, written to the file. Files go to the current directory.
SaveResult RunSaveCommand(const Profile& form, TProfileRec& rec, UserDialogs& dialogs, const QDate& today,
                          ReportHooks* report);
