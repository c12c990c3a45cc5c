// pftool: the command-line companion for the authority that receives profile files.
#include "Commands.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

struct Command {
    const char* name;
    int (*run)(const QStringList&);
};

const Command kCommands[] = {
    {"show", CmdShow},
    {"check", CmdCheck},
    {"summary", CmdSummary},
    {"report", CmdReport},
};

const char kHelp[] =
    "pftool — работа с файлами профиля предприятия ОРГЛИСТ (.pf)\n"
    "\n"
    "Использование:\n"
    "  pftool show ФАЙЛ.pf...\n"
    "      вывести каждый профиль как объект JSON (UTF-8): все поля записи,\n"
    "      название района и InnValid — результат проверки ИНН\n"
    "  pftool check [--json] [--jobs N] ФАЙЛ|ПАПКА...\n"
    "      проверить профили так, как их проверяет сохранение, и найти повреждённые:\n"
    "      по строке на замечание «файл: поле: причина»; код возврата 1, если\n"
    "      замечания есть\n"
    "  pftool summary [-o СВОДКА.csv|СВОДКА.xlsx] [--jobs N] ФАЙЛ|ПАПКА...\n"
    "      сводная таблица: строка на профиль, итоги по районам и общий итог;\n"
    "      без -o — CSV на стандартный вывод; в книге .xlsx числа — числами,\n"
    "      строки итогов выделены полужирным\n"
    "  pftool report -o ПАПКА [--jobs N] [--template ШАБЛОН] ФАЙЛ|ПАПКА...\n"
    "      документ для распечатки (PDF) по каждому профилю в ПАПКУ (создаётся,\n"
    "      если её нет), под именем, которое даёт ему программа при сохранении:\n"
    "      «район_предприятие_год_период.pdf»; совпавшие имена получают « (2)»,\n"
    "      « (3)» по порядку входных файлов\n"
    "  pftool report ФАЙЛ.pf [-o ВЫХОД.pdf] [--xlsx ВЫХОД.xlsx] [--template ШАБЛОН]\n"
    "      документ для одного профиля (по умолчанию ФАЙЛ.pdf в текущей папке);\n"
    "      --xlsx сохраняет и заполненную книгу\n"
    "  pftool --help\n"
    "      эта справка\n"
    "\n"
    "Папки просматриваются вместе с вложенными, берутся файлы *.pf; файлы, которые\n"
    "не являются профилями, называются в stderr и пропускаются. Рядом с входными\n"
    "файлами ничего не записывается (кроме report для одного файла без -o).\n"
    "--jobs N — число потоков (по умолчанию — по числу ядер); порядок вывода\n"
    "всегда — порядок входных файлов. При обработке более 200 файлов на терминал\n"
    "выводится ход работы.\n"
    "\n"
    "Код возврата: 0 — всё в порядке, 1 — есть файлы с ошибками или замечаниями,\n"
    "2 — ошибка в командной строке.\n";

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        std::fputs(kHelp, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    for (const Command& c : kCommands)
        if (name == QLatin1String(c.name))
            return c.run(args);
    std::fprintf(stderr, "pftool: неизвестная команда «%s». Справка: pftool --help\n", qPrintable(name));
    return 2;
}
