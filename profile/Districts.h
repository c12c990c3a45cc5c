#pragma once
#include <QString>
#include <QStringList>

// The items of the district list; a profile stores position + 1.
inline const QStringList& Districts()
{
    static const QStringList list{
        QStringLiteral("Г. САЛЕХАРД"),
        QStringLiteral("Г. ЛАБЫТНАНГИ"),
        QStringLiteral("Г. НАДЫМ И НАДЫМСКИЙ Р-Н"),
        QStringLiteral("Г. НОЯБРЬСК"),
        QStringLiteral("Г. НОВЫЙ УРЕНГОЙ"),
        QStringLiteral("Г. МУРАВЛЕНКО"),
        QStringLiteral("К-СЕЛЬКУПСКИЙ Р-Н"),
        QStringLiteral("ПРИУРАЛЬСКИЙ Р-Н"),
        QStringLiteral("ПУРОВСКИЙ Р-Н"),
        QStringLiteral("ТАЗОВСКИЙ Р-Н"),
        QStringLiteral("ШУРЫШКАРСКИЙ Р-Н"),
        QStringLiteral("ЯМАЛЬСКИЙ Р-Н"),
        QStringLiteral("Г. ГУБКИНСКИЙ"),
    };
    return list;
}

// 14 is an old code of the last district.
inline constexpr int kOldLastDistrictCode = 14;
inline constexpr int kHighestDistrictCode = kOldLastDistrictCode;

// Stored code → position in the district list; −1: none.
inline int DistrictIndexFromCode(int code)
{
    if (code == kOldLastDistrictCode)
        return int(Districts().size()) - 1;
    if (code >= 1 && code <= Districts().size())
        return code - 1;
    return -1;
}

// District name of a stored code, empty when the code names none.
inline QString DistrictName(int code)
{
    const int i = DistrictIndexFromCode(code);
    return i < 0 ? QString() : Districts().at(i);
}

// Items of the period choice, indexed by the stored Period byte.
inline const QStringList& PeriodItems()
{
    static const QStringList items{QStringLiteral("1 полугодие "), QStringLiteral("Годовой")};
    return items;
}
