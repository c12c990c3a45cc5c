#pragma once
// Where a test finds the sources and the build: CTest sets ORGLIST_SOURCE_DIR and
// ORGLIST_BINARY_DIR in the environment (also for runs under an emulator); the build
// names the same folders at compile time, for runs by hand.

#include <QString>

inline QString TestFolder(const char* variable, const char* builtIn)
{
    const QByteArray env = qgetenv(variable);
    return QString::fromLocal8Bit(env.isEmpty() ? QByteArray(builtIn) : env);
}

inline QString SourceDir() { return TestFolder("ORGLIST_SOURCE_DIR", ORGLIST_SOURCE_DIR); }
inline QString BinaryDir() { return TestFolder("ORGLIST_BINARY_DIR", ORGLIST_BINARY_DIR); }

// A path below the sources or the build: SourcePath("okv_kds/data/codes.tsv").
inline QString SourcePath(const QString& relative) { return SourceDir() + QLatin1Char('/') + relative; }
inline QString BinaryPath(const QString& relative) { return BinaryDir() + QLatin1Char('/') + relative; }
