// Writes N profiles into a folder: what an authority receives from its districts.
// With --mixed, every 10th file is of the older layout and every 25th is damaged.
#include "profile/Districts.h"
#include "profile/Profile.h"
#include "profile/ProfileFile.h"
#include "profile/Upgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

const char* kInns[] = {"1234567894", "3333333330", "7707083893", "123456789047"};

Profile RandomForm(std::mt19937& rng, int i)
{
    auto pick = [&](int n) { return int(rng() % n); };
    Profile f;
    f.opf = QStringLiteral("ООО");
    f.inn = QString::fromLatin1(kInns[pick(4)]);
    f.name = QStringLiteral("Предприятие № %1 «Северное сияние»").arg(i);
    f.okved = QStringLiteral("01.11.11");
    f.doljn = QStringLiteral("Генеральный директор");
    f.fio = QStringLiteral("Иванов Иван Иванович");
    f.ispFio = QStringLiteral("Петрова Анна Сергеевна");
    f.ispTlf = QStringLiteral("8 (34922) 1-23-45");
    f.district = pick(13);
    f.np = QStringLiteral("г. Ноябрьск");
    f.adr = QStringLiteral("629800, ул. Лесная, д. %1").arg(1 + pick(90));
    for (int k = 0; k < 1 + pick(3); ++k)
        f.contacts << QStringList{QStringLiteral("Телефон"), QStringLiteral("8-800-%1").arg(pick(10000))};
    f.sot = pick(2);
    if (f.sot)
        for (int k = 0; k < 2 + pick(3); ++k)
            f.staff << QStringList{QStringLiteral("Инженер по ОТ"), QStringLiteral("Сидоров С. С."),
                                   QString::number(pick(1000)), QStringLiteral("01.02.2018"),
                                   QStringLiteral("Учебный центр")};
    f.year = QString::number(2018 + pick(3));
    f.period = pick(2);
    f.srsp = QString::number(10 + pick(2000));
    const int injured = pick(5);
    f.den1 = QString::number(injured);
    f.den1Dead = QString::number(injured ? pick(injured + 1) : 0);
    f.dney = QString::number(injured * pick(40));
    f.sredstv = QStringLiteral("%1,%2").arg(pick(5000)).arg(pick(10));
    for (int* r : {&f.dog, &f.ulutshenie, &f.attRuk, &f.komissia, &f.kabOT, &f.ocenka, &f.expertiza})
        *r = pick(2);
    const QString date = QLocale().toString(QDate(2019, 1 + pick(12), 1 + pick(28)), QLocale::ShortFormat);
    f.dur = f.dPrikaza = f.dZaklExp = date;
    for (int b = 0; b < kClassCount; ++b)
        for (int r = 0; r < kCountRows; ++r) {
            const int total = pick(50);
            f.count(b, ColTotal, r) = QString::number(total);
            f.count(b, ColInPeriod, r) = QString::number(total ? pick(total + 1) : 0);
        }
    f.educ = QString::number(pick(100));
    f.fizMer = pick(2);
    for (bool Profile::*box : kFizMerSubBoxes)
        f.*box = pick(2);
    f.fizMerBisnes = pick(2);
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fputs("gen_profiles ПАПКА ЧИСЛО [--mixed]\n", stderr);
        return 2;
    }
    const QString& dir = args[1];
    const int n = args[2].toInt();
    const bool mixed = args.contains(QStringLiteral("--mixed"));
    QDir().mkpath(dir);
    std::mt19937 rng(12345);
    for (int i = 0; i < n; ++i) {
        TProfileRec rec{};
        if (FormToRecord(RandomForm(rng, i), rec))
            return 1;
        const QString path = QStringLiteral("%1/%2/%3.pf").arg(dir).arg(rec.RnCode).arg(i, 6, 10, QLatin1Char('0'));
        QDir().mkpath(QFileInfo(path).path());
        if (mixed && i % 25 == 7) {  // damaged: cut short, or not a profile at all
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(i % 2 ? QByteArray(reinterpret_cast<const char*>(&rec), 9000)
                          : QByteArray("damaged").repeated(3000));
            continue;
        }
        if (mixed && i % 10 == 3) {  // the older layout
            TProfileRecOld old{};
            std::memcpy(&old, &rec, offsetof(TProfileRecOld, KontRows));
            std::memcpy(old.KontRows, rec.KontRows, sizeof old.KontRows);
            old.Sot = rec.Sot;
            std::memcpy(old.SotrRows, rec.SotrRows, sizeof old.SotrRows);
            old.Year = rec.Year;
            old.Period = rec.Period;
            old.Srsp = rec.Srsp;
            old.Den1 = rec.Den1;
            old.Den1Dead = rec.Den1Dead;
            old.Dney = rec.Dney;
            old.Version = 2;
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(reinterpret_cast<const char*>(&old), sizeof old);
            continue;
        }
        if (const auto err = WriteProfileFile(path, rec)) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(err->message));
            return 1;
        }
    }
    return 0;
}
