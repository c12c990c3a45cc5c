/*
 * The platform chosen at compile time decides whether the path is read or ignored.
 */
#include "Gn/FileVersion.h"

#ifdef _WIN32
#include "base/FileVersionWin.h"

QString GetFileVersionStr(const QString& path) { return QString::fromStdWString(FileVersionOf(path.toStdWString())); }

#else
#include "profile/generated/Version.h"

QString GetFileVersionStr(const QString&) { return QStringLiteral(ORGLIST_VERSION); }
#endif
