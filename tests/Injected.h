#pragma once
// Failures a real disk shows only now and then (a flush that fails on a full network
// share), made on demand: a test runs one test of its own executable again in a child
// process under strace, with a chosen system call made to fail.

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

struct InjectedRun {
    int exitCode = -1;
    QString output;  // stdout and stderr of the child
};

// Set in the child; a child-only test skips without it.
inline bool InInjectedChild() { return qEnvironmentVariableIsSet("ORGLIST_INJECTED_CHILD"); }

// Whether faults can be injected here: strace on the machine, not under an emulator.
inline bool CanInjectFaults()
{
#ifdef _WIN32
    return false;
#else
    return !QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty();
#endif
}

// LeakSanitizer stops the world with ptrace, which a process strace already traces
// cannot do: in a sanitizer build the child runs without the leak check.
inline void AllowUnderStrace(QProcessEnvironment& e)
{
    const QString asan = e.value(QStringLiteral("ASAN_OPTIONS"));
    e.insert(QStringLiteral("ASAN_OPTIONS"), asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
}

// Runs `test` (a gtest filter) in a child with `inject` ("fdatasync:error=ENOSPC") and
// the variables `env` ("NAME=value") added.
inline InjectedRun RunWithInjectedFault(const QString& test, const QString& inject, const QStringList& env = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("ORGLIST_INJECTED_CHILD"), QStringLiteral("1"));
    AllowUnderStrace(e);
    for (const QString& kv : env)
        e.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("strace"),
            {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
             QStringLiteral("-e"), QStringLiteral("inject=") + inject, QStringLiteral("--"),
             QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + test});
    InjectedRun r;
    if (!p.waitForFinished(240000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromUtf8(p.readAll());
    return r;
}
