#include "Gn/TFrmGn.h"
#include "profile/generated/Version.h"
#include "widgets/Translations.h"

#include "report/Report.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <optional>
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const char kHelp[] = "Использование: orglist [ФАЙЛ.pf]\n"
                     "ОРГЛИСТ — профиль предприятия по охране труда: заполнение, проверка,\n"
                     "сохранение в файл профиля (.pf) и документ для печати (PDF).\n"
                     "\n"
                     "  ФАЙЛ.pf     открыть профиль так же, как кнопкой «Загрузить»; папка файла\n"
                     "              становится текущей, и «Сохранить» записывает файлы туда\n"
                     "  --help, -h  эта справка\n"
                     "  --version   версия программы\n"
                     "\n"
                     "Код возврата: 0 — программа закрыта, 2 — ошибка в командной строке.\n";

enum Status { kOk = 0, kUsage = 2 };

// A Windows program started from Explorer has nowhere to print: it tells in a message
// box. With its output going somewhere (a console, a pipe, a file), it prints there.
int Tell(const QString& text, Status status)
{
#ifdef _WIN32
    const HANDLE h = GetStdHandle(status == kOk ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN) {
        const QByteArray bytes = (text + u'\n').toUtf8();
        DWORD written = 0;
        WriteFile(h, bytes.constData(), DWORD(bytes.size()), &written, nullptr);
        return status;
    }
    if (status == kOk)
        QMessageBox::information(nullptr, QStringLiteral("ОРГЛИСТ"), text);
    else
        QMessageBox::warning(nullptr, QStringLiteral("ОРГЛИСТ"), text);
#else
    std::fputs(qUtf8Printable(text + u'\n'), status == kOk ? stdout : stderr);
#endif
    return status;
}

// --help and --version, looked for before the toolkit starts, so that they need no display.
std::optional<QString> EarlyAnswer(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--"))
            break;
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h"))
            return QString::fromUtf8(kHelp).chopped(1);
        if (!std::strcmp(argv[i], "--version"))
            return QStringLiteral("orglist " ORGLIST_VERSION);
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[])
{
#ifndef _WIN32
    if (const auto answer = EarlyAnswer(argc, argv))
        return Tell(*answer, kOk);
#endif
    // The toolkit takes its own options (-platform, -style …) out of the arguments.
    QApplication app(argc, argv);
    InstallRussianTranslations();
#ifdef _WIN32
    if (const auto answer = EarlyAnswer(argc, argv))
        return Tell(*answer, kOk);
#endif

    QStringList files;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--")) {
            files += args.mid(i + 1);
            break;
        }
        if (args[i].startsWith(u'-') && args[i].size() > 1)
            return Tell(QStringLiteral("orglist: неизвестный ключ «%1». Справка: orglist --help").arg(args[i]), kUsage);
        files << args[i];
    }
    if (files.size() > 1)
        return Tell(QStringLiteral("orglist: можно открыть только один файл профиля. Справка: orglist --help"), kUsage);

    TFrmGn FrmGn;
    FrmGn.show();
    if (!files.isEmpty())  // once the window is up, as a parent for its messages
        QTimer::singleShot(0, &FrmGn, [&FrmGn, file = files.first()] { FrmGn.LoadProfile(file); });
    // Nobody saves within a fifth of a second of the window appearing.
    QTimer::singleShot(kReportWarmUpMs, &FrmGn, [&FrmGn] { WarmUpReport(FrmGn.ProgramFolder); });
    return app.exec();
}
