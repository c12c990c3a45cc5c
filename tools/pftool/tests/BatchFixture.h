#pragma once
// Profiles made byte by byte and pftool run on them: what the batch tests share.
#include "tests/RawProfile.h"
#include "tests/TestFiles.h"
#include "tests/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable failures: texts as text, not as code units.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace pftool_test {

inline QByteArray cp(const QString& s)
{
    QByteArray out;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        out += u >= 0x410 && u <= 0x44F ? char(0xC0 + (u - 0x410)) : char(u);
    }
    return out;
}

// A valid ten-digit INN of its own for each enterprise name, so that profiles of
// different enterprises never look like one profile sent twice.
inline QByteArray InnFor(const QString& name)
{
    quint32 h = 2166136261u;
    for (QChar c : name)
        h = (h ^ c.unicode()) * 16777619u;
    QByteArray d = QByteArray::number(100000000 + h % 900000000);
    static const int weights[] = {2, 4, 10, 3, 5, 9, 4, 6, 8};
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += (d[i] - '0') * weights[i];
    return d + char('0' + sum % 11 % 10);
}

// A profile that passes every check.
inline RawProfile goodProfile(int rn, const QString& name, int srsp)
{
    RawProfile p;
    p.sign(3);
    p.i32(Cur::RnCode, rn);
    p.text(Cur::Opf, cp(QStringLiteral("ООО")));
    p.text(Cur::Name, cp(name));
    p.text(Cur::Okved, "01.11.11");
    p.text(Cur::Inn, InnFor(name));
    p.text(Cur::Doljn, cp(QStringLiteral("Директор")));
    p.text(Cur::Fio, cp(QStringLiteral("Иванов")));
    p.text(Cur::Np, cp(QStringLiteral("Ноябрьск")));
    p.text(Cur::Adr, cp(QStringLiteral("Лесная 1")));
    p.i32(Cur::Year, 2019);
    p.u8(Cur::Period, 1);
    p.i32(Cur::Srsp, srsp);
    p.i32(Cur::Den1, 2);
    p.i32(Cur::Den1Dead, 1);
    p.text(Cur::Sredstv, "15,6");
    for (int b = 0; b < 7; ++b) {
        p.i32(Cur::classNo(b), b + 1);
        p.i32(Cur::total(b, 0), 5);
        p.i32(Cur::inPeriod(b, 0), 2);
    }
    return p;
}

struct Ran {
    int status;
    QByteArray out;
    QString err;
};

// Runs in the tests' environment (the users' locale) unless `locale` names another.
inline Ran pftool(const QStringList& args, const QString& workingDirectory = QString(),
                  const QString& locale = QString())
{
    QProcess p;
    if (!workingDirectory.isEmpty())
        p.setWorkingDirectory(workingDirectory);
    if (!locale.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.insert(QStringLiteral("LANG"), locale);
        p.setProcessEnvironment(env);
    }
    p.start(BinaryPath(QStringLiteral("pftool")), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
}

class Batch : public ::testing::Test {
protected:
    QString put(const QString& name, const QByteArray& bytes) { return PutFile(dir.filePath(name), bytes); }
    QTemporaryDir dir;
};

}  // namespace pftool_test
