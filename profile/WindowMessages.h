#pragma once
// What the window and its save and load tell the user, each text once and as the
// program has always worded it (typos and "\n\r" included). The required-field
// messages stand in the field list beside their fields; the file's own faults in
// ProfileFile.h.

#include "profile/ProfileRec.h"

#include <QString>

// The INN: refused by the save; flagged on leaving the field and on loading.
inline const QString kMsgInnRefused = QStringLiteral("Проверьте правильность ИНН! Сохранение невозможно!");
inline const QString kMsgInnWillFail = QStringLiteral("Проверьте правильность ИНН! Сохранение будет невозможно!");

// The activity code left empty.
inline const QString kMsgOkvedEmpty = QStringLiteral("Не заполнен КДЭС (бывший ОКВЭД)! Сохранение будет невозможно!");

// More dead than injured, on leaving the injured count.
inline const QString kMsgDeadAboveInjured = QStringLiteral(
    "Значение не верно!\n\r Всего пострадавших меньше чем со смертельным исходом!");

// The service and its staff. The window's page and the save word the first apart.
inline const QString kMsgStaffNoneOnPage = QStringLiteral(
    "При наличии служы охраны труда необходимо указать сотрудников!");
inline const QString kMsgStaffNone = QStringLiteral("При наличии службы охраны труда необходимо указать сотрудников!");
inline const QString kMsgStaffOnlyOne = QStringLiteral(
    "Наличие службы охраны труда предполагает не менее двух сотрудников!");
inline const QString kMsgStaffOnlyOneGoOn = QStringLiteral("\n\rПродолжить сохранение ОРГЛИСТ?");
inline const QString kMsgStaffWithoutService = QStringLiteral(
    "Работников службы ОТ: %1 Действительно отсутствует служба ОТ?");
inline const QString kMsgStaffServiceCancelled = QStringLiteral("Укажите наличие службы ОТ! Сохранение отменено!");
inline const QString kMsgStaffListCancelled = QStringLiteral("Укажите сотрудников службы ОТ! Сохранение отменено!");

// Workplaces of a class assessed in the period above the total; %1 the class.
inline const QString kMsgInPeriodAboveTotal = QStringLiteral(
    "Количество рабочих мест, оценённых с классом условий труда %1 \n\r"
    " В ТЧЕТНОМ ПЕРИОДЕ больше чем ВСЕГО\n\rСохранение отменено!");

// The year and the period, asked about; the answer No cancels.
inline QString YearQuestion(const QString& year, int thisYear)
{
    return QStringLiteral("Год отчета: ") + year + u'\r' + QStringLiteral("отличается от текущего (") +
           QString::number(thisYear) + QStringLiteral(")!") + u'\r' + QStringLiteral("Вы уверены ?");
}
inline QString PeriodQuestion(bool firstHalf)
{
    return QStringLiteral("установлен период отчета: ") +
           (firstHalf ? QStringLiteral("1 полугодие") : QStringLiteral("годовой")) + u'\r' +
           QStringLiteral("Вы уверены ?");
}
inline const QString kMsgSaveCancelled = QStringLiteral("Сохранение отменено!");

// A save done; the file's name follows.
inline const QString kMsgSaved = QStringLiteral("Сохранен файл: \n\r");

// The report button; %1 the PDF's path.
inline const QString kMsgReportMissing = QStringLiteral("Файл отчёта не найден:\n%1");
inline const QString kMsgReportNoViewer = QStringLiteral(
    "Не удалось открыть отчёт:\n%1\nНет программы для просмотра PDF.");

// "не более N …": the noun after a number, as Russian puts it in the genitive
// (21 работника, 11 контактов).
inline QString NoMoreThan(int n, const char* one, const char* many)
{
    const bool singular = n % 10 == 1 && n % 100 != 11;
    return QStringLiteral("не более %1 %2").arg(n).arg(QString::fromUtf8(singular ? one : many));
}

// A list button with the list as long as the record holds.
inline const QString kMsgTooManyKont =
    QStringLiteral("В профиль можно внести %1.").arg(NoMoreThan(kMaxKontRows, "контакта", "контактов"));
inline const QString kMsgTooManySotr = QStringLiteral("В профиль можно внести %1 службы охраны труда.")
                                           .arg(NoMoreThan(kMaxSotrRows, "работника", "работников"));

// A staff row whose date does not read under these regional settings; %1 the text.
inline const QString kMsgStaffDateUnreadable = QStringLiteral("«%1» не является правильной датой.");
