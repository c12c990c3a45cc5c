#include "Inputs.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

namespace {

void Walk(const QString& dirPath, Inputs& in)
{
    QDir dir(dirPath);
    const QFileInfo self(dirPath);
    if (!self.isReadable() || !self.isExecutable()) {
        in.problems << QStringLiteral("%1: нет доступа к папке").arg(dirPath);
        return;
    }
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& e : entries) {
        if (e.isDir()) {
            if (!e.isSymLink())
                Walk(e.filePath(), in);
        } else if (e.fileName().endsWith(QLatin1String(".pf"), Qt::CaseInsensitive)) {
            in.files << e.filePath();
        }
    }
}

}  // namespace

Inputs CollectInputs(const QStringList& paths)
{
    Inputs in;
    for (const QString& p : paths) {
        const QFileInfo info(p);
        if (info.isDir())
            Walk(p, in);
        else if (info.exists() || info.isSymLink())
            in.files << p;  // read errors are reported by the reader
        else
            in.problems << QStringLiteral("%1: нет такого файла или папки").arg(p);
    }
    return in;
}
