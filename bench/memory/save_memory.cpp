// Memory of one window over a day of saves: the real window loads a profile and
// "Сохранить" is pressed again and again, each press writing the profile and its
// PDF. Prints the process's memory after 1, 10, 100 and 1,000 saves, with the
// growth since the tenth (the first ones fill the font caches).
//   save_memory PROGRAM_FOLDER WORK_FOLDER [SAVES]
#include "Gn/TFrmGn.h"
#include "bench/memory/ProcessMemory.h"
#include "profile/ProfileFile.h"
#include "tests/SampleForm.h"
#include "tests/ScriptedDialogs.h"
#include "widgets/Translations.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InstallRussianTranslations();
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    if (argc < 3) {
        std::fputs("save_memory PROGRAM_FOLDER WORK_FOLDER [SAVES]\n", stderr);
        return 2;
    }
    const QString programFolder = QString::fromLocal8Bit(argv[1]);
    const QDir work(QDir(QString::fromLocal8Bit(argv[2])).absolutePath());
    const int saves = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1000;

    TProfileRec rec{};
    const QString input = work.filePath(QStringLiteral("sample.pf"));
    if (FormToRecord(SampleForm(), rec) || WriteProfileFile(input, rec)) {
        std::fputs("не удалось записать пример профиля\n", stderr);
        return 1;
    }

    ScriptedDialogs dialogs;
    TFrmGn window(dialogs);
    window.ProgramFolder = programFolder;
    window.show();
    dialogs.openFiles = {input};
    QPushButton* load = window.findChild<QPushButton*>(QStringLiteral("BtnLoadPr"));
    QPushButton* save = window.findChild<QPushButton*>(QStringLiteral("BtnSavePr"));
    if (!load || !save) {
        std::fputs("нет кнопок BtnLoadPr, BtnSavePr\n", stderr);
        return 1;
    }
    load->click();
    if (window.snapshot().name != SampleForm().name) {
        std::fprintf(stderr, "не загрузился «%s»: %s\n", qUtf8Printable(input),
                     qUtf8Printable(dialogs.texts().join(u'|')));
        return 1;
    }

    std::printf("saves %s\n", ProcessMemory::kHeader);
    std::vector<std::pair<int, ProcessMemory>> rows;
    for (int i = 1; i <= saves; ++i) {
        dialogs.clear();
        save->click();
        QCoreApplication::processEvents();
        // The sample's questions are answered yes; the last word is the save's own.
        if (dialogs.shown.isEmpty() || !dialogs.shown.last().text.startsWith(QStringLiteral("Сохранен файл"))) {
            std::fprintf(stderr, "сохранение %d: %s\n", i, qUtf8Printable(dialogs.texts().join(u'|')));
            return 1;
        }
        if (i == 1 || i == 10 || i == 100 || i == 1000 || i == saves)
            rows.emplace_back(i, ProcessMemory::now());
    }
    const ProcessMemory& base = rows.size() > 1 ? rows[1].second : rows[0].second;
    for (const auto& [n, m] : rows)
        std::printf("%5d %s\n", n, m.row(base).c_str());
    return 0;
}
