#pragma once
// The printable report as the save command uses it: the template beside the
// program, filled from the window and printed to PDF.

#include "profile/SaveCommand.h"
#include "report/Report.h"

#include <QDateTime>

class SaveReport : public ReportHooks {
public:
    SaveReport(QString programFolder, QDateTime now) : folder_(std::move(programFolder)), now_(std::move(now)) {}

    std::optional<Error> open(UserDialogs& dialogs) override
    {
        auto wb = OpenReportTemplate(dialogs, folder_);
        if (!wb.ok())
            return wb.error();
        workbook_ = std::move(wb.value());
        return std::nullopt;
    }

    Result<QByteArray> exportReport(const Profile& form) override
    {
        return PrintReport(std::move(workbook_), form, now_);
    }

private:
    QString folder_;
    QDateTime now_;  // the moment of the save
    ReportWorkbook workbook_;
};
