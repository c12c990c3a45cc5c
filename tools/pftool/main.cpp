// pftool: the command-line companion for the authority that receives profile files.
#include "profile/generated/Version.h"
#include "tools/pftool/Commands.h"
#include "tools/pftool/Messages.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// One entry per command: the general help lists them all, `pftool COMMAND --help`
// shows one with its options.
struct Command {
    const char* name;
    int (*run)(const Args&);
    const char* usage;    // the command's lines of the general help
    const char* options;  // what only its own help adds
};

const Command kCommands[] = {
    {"show", CmdShow,
     "  pftool show [--compact] ФАЙЛ.pf...\n"
     "      вывести каждый профиль как объект JSON (UTF-8): все поля записи,\n"
     "      название района и InnValid — результат проверки ИНН\n",
     "  --compact   один объект JSON в одну строку на файл\n"},
    {"check", CmdCheck,
     "  pftool check [--json] [--jobs N] ФАЙЛ|ПАПКА...\n"
     "      проверить профили так, как их проверяет сохранение, и найти повреждённые:\n"
     "      по строке на замечание «файл: поле: причина»; код возврата 1, если\n"
     "      замечания есть\n",
     "  --json      один массив JSON: объект на файл (file, layout, ok, problems)\n"
     "  --jobs N    число потоков (по умолчанию — по числу ядер)\n"},
    {"summary", CmdSummary,
     "  pftool summary [-o СВОДКА.csv|СВОДКА.xlsx] [--jobs N] ФАЙЛ|ПАПКА...\n"
     "      сводная таблица: строка на профиль, итоги по районам и общий итог;\n"
     "      без -o — CSV на стандартный вывод; в книге .xlsx числа — числами,\n"
     "      строки итогов выделены полужирным\n"
     "  pftool summary -o СВОДКА.pdf|--dashboard -o СВОДКА.xlsx [--previous ПРЕЖНИЕ] ФАЙЛ|ПАПКА...\n"
     "      сводка по региону с диаграммами: Кч, Кс и Кт по районам и по региону,\n"
     "      вредные рабочие места по классам, 20 наибольших Кч, таблица районов;\n"
     "      .pdf — напечатанная, .xlsx — книга с диаграммами Excel и LibreOffice\n",
     "  -o ФАЙЛ          записать сводку в ФАЙЛ .csv (UTF-8, «;»), .xlsx или .pdf\n"
     "  --dashboard      с -o .xlsx: книга сводки с диаграммами вместо таблицы\n"
     "  --previous ПУТЬ  файл или папка прежнего периода: его значения рядом на\n"
     "                   диаграммах (можно повторять)\n"
     "  --jobs N         число потоков (по умолчанию — по числу ядер)\n"
     "Кч = пострадавшие × 1000 / среднесписочная численность; Кс = погибшие × 1000 /\n"
     "численность; Кт = человеко-дни нетрудоспособности / пострадавшие; доля вредных —\n"
     "рабочие места классов 3.1–3.4 и 4 среди всех оценённых. Итоги считаются по\n"
     "сложенным числам; где делить не на что, клетка пуста.\n"},
    {"report", CmdReport,
     "  pftool report -o ПАПКА [--jobs N] [--template ШАБЛОН] ФАЙЛ|ПАПКА...\n"
     "      документ для распечатки (PDF) по каждому профилю в ПАПКУ (создаётся,\n"
     "      если её нет), под именем, которое даёт ему программа при сохранении:\n"
     "      «район_предприятие_год_период.pdf»; совпавшие имена получают « (2)»,\n"
     "      « (3)» по порядку входных файлов\n"
     "  pftool report ФАЙЛ.pf [-o ВЫХОД.pdf] [--xlsx ВЫХОД.xlsx] [--template ШАБЛОН]\n"
     "      документ для одного профиля (по умолчанию ФАЙЛ.pdf в текущей папке);\n"
     "      --xlsx сохраняет и заполненную книгу\n",
     "  -o ПУТЬ          папка для PDF или, для одного профиля, файл .pdf\n"
     "  --xlsx ФАЙЛ      для одного профиля: сохранить и заполненную книгу\n"
     "  --template ФАЙЛ  другой шаблон вместо Template_rep/Template_rep.xltx\n"
     "  --jobs N         число потоков (по умолчанию — по числу ядер)\n"},
    {"compare", CmdCompare,
     "  pftool compare [-o ВЫХОД.txt|.csv|.xlsx] [--threshold П] [--jobs N] ПРЕЖНИЕ НОВЫЕ\n"
     "      сравнить два набора профилей (папки или файлы, например прошлого и этого\n"
     "      года) по ИНН и периоду: кто не сдал, кто новый, у кого Кч, Кт или доля\n"
     "      вредных рабочих мест изменились больше чем на порог; по районам\n",
     "  -o ФАЙЛ         записать результат в ФАЙЛ .txt, .csv (UTF-8, «;») или .xlsx;\n"
     "                  без -o — текст на стандартный вывод\n"
     "  --threshold П   порог изменения в процентах от прежнего значения (25)\n"
     "  --old ПУТЬ      ещё файл или папка прежнего набора (можно повторять)\n"
     "  --new ПУТЬ      ещё файл или папка нового набора (можно повторять)\n"
     "  --jobs N        число потоков (по умолчанию — по числу ядер)\n"
     "Кч = пострадавшие × 1000 / среднесписочная численность; Кт = человеко-дни\n"
     "нетрудоспособности / пострадавшие; доля вредных — рабочие места классов\n"
     "3.1–3.4 и 4 среди всех оценённых. Подъём с нуля превышает любой порог;\n"
     "показатель, которому не на что делиться, не сравнивается. Второй профиль\n"
     "того же ИНН и периода в одном наборе называется в stderr (код возврата 1).\n"},
};

const char kHead[] = "pftool — работа с файлами профиля предприятия ОРГЛИСТ (.pf)\n\nИспользование:\n";

const char kCommon[] = "Папки просматриваются вместе с вложенными (ссылки на папки не обходятся),\n"
                       "берутся файлы *.pf; файлы, которые не являются профилями или обычными файлами,\n"
                       "называются в stderr и пропускаются. Рядом с входными файлами ничего не\n"
                       "записывается (кроме report для одного файла без -o), и ни один результат не\n"
                       "заменяет входной файл (и шаблон), как бы он ни был назван.\n"
                       "--jobs N — число потоков (по умолчанию — по числу ядер); порядок вывода\n"
                       "всегда — порядок входных файлов. При обработке более 200 файлов на терминал\n"
                       "выводится ход работы. Сообщения об ошибках начинаются с «pftool: ».\n"
                       "\n"
                       "Код возврата: 0 — всё в порядке, 1 — есть файлы с ошибками или замечаниями\n"
                       "или не удалось записать результат, 2 — ошибка в командной строке.\n";

void PrintHelp(FILE* to)
{
    std::fputs(kHead, to);
    for (const Command& c : kCommands)
        std::fputs(c.usage, to);
    std::fputs("  pftool --help, pftool КОМАНДА --help\n"
               "      эта справка; справка по команде\n"
               "  pftool --version\n"
               "      версия программы\n\n",
               to);
    std::fputs(kCommon, to);
}

void PrintCommandHelp(const Command& c)
{
    std::fputs(kHead, stdout);
    std::fputs(c.usage, stdout);
    std::printf("\nКлючи:\n%s  --help      эта справка\n"
                "  --          дальше только файлы и папки, даже если имя начинается с «-»\n\n",
                c.options);
    std::fputs(kCommon, stdout);
}

// The arguments after the program's name. On POSIX a file name is bytes that need not
// be UTF-8: each path keeps the bytes given, its text is only for options and messages.
Args Arguments(int argc, char** argv)
{
    Args out;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    for (const QString& a : QCoreApplication::arguments().mid(1))
        out.push_back({NativePathOf(a), QDir::toNativeSeparators(a)});
#else
    for (int i = 1; i < argc; ++i) {
        const NativePath path{std::string(argv[i])};
        out.push_back({path, ShownPath(path)});
    }
#endif
    return out;
}

bool IsHelp(const QString& a) { return a == QLatin1String("--help") || a == QLatin1String("-h"); }

#if defined(__SANITIZE_ADDRESS__)
#define PFTOOL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PFTOOL_SANITIZED 1
#endif
#endif

// By now every file is written and committed; the rest of a normal exit (destructors,
// the libraries' clean-ups) would only cost time. Sanitized builds exit normally, so
// that their leak check runs.
int exitNow(int code)
{
#ifndef PFTOOL_SANITIZED
    FlushConsoles();
    std::_Exit(code);
#endif
    return code;
}

// Threads that print at once would otherwise keep giving memory back to the system
// and taking it again (each a flush of every core's page tables) for what the next
// file needs anyway. Untouched pages still cost nothing.
void KeepFreedMemory()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
#endif
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    // The same bytes as on Linux (a CSV on stdout equals the one written with -o); a
    // console gets the text as text.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    UseConsolesInRussian();
    // With mingw-w64, a worker thread that used a regular expression crashed at its end,
    // freeing PCRE2's JIT stack: the interpreter needs none.
    qputenv("QT_ENABLE_REGEXP_JIT", "0");
#endif
    KeepFreedMemory();
    QCoreApplication app(argc, argv);
    Args args = Arguments(argc, argv);
    if (args.empty()) {
        PrintHelp(stderr);
        return kExitUsage;
    }
    const QString name = args.front().shown;
    if (IsHelp(name)) {
        PrintHelp(stdout);
        return kExitOk;
    }
    if (name == QLatin1String("--version") || name == QLatin1String("-V")) {
        std::printf("pftool %s\n", ORGLIST_VERSION);
        return kExitOk;
    }
    args.erase(args.begin());
    for (const Command& c : kCommands) {
        if (name != QLatin1String(c.name))
            continue;
        // --help anywhere before "--" asks for this command's help.
        for (const Arg& arg : args) {
            const QString& a = arg.shown;
            if (a == QLatin1String("--"))
                break;
            if (IsHelp(a)) {
                PrintCommandHelp(c);
                return kExitOk;
            }
        }
        return exitNow(c.run(args));
    }
    PrintError(QStringLiteral("неизвестная команда «%1». Справка: pftool --help").arg(name));
    return kExitUsage;
}
