#pragma once
#include <QString>

// The "FileVersion" text of a file's version resource, empty when there is none.
// Outside Windows there are no version resources: the version built into the
// program is returned whatever the path.
QString GetFileVersionStr(const QString& path);
