#include "Batch.h"

#include "Messages.h"
#include "Upgrade.h"

#include <QThread>
#include <cstdio>
#include <mutex>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {
constexpr int kProgressAbove = 200;
bool IsTerminal(FILE* f)
{
#ifdef _WIN32
    return _isatty(_fileno(f));
#else
    return isatty(fileno(f));
#endif
}
}  // namespace

bool ProgressShown(int total) { return total > kProgressAbove && IsTerminal(stderr); }
bool OutputIsTerminal() { return IsTerminal(stdout); }

std::optional<Error> ParseBatchOptions(const QStringList& args, const QStringList& accepted, BatchOptions& out)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        if (a == QLatin1String("--")) {
            out.paths += args.mid(i + 1);
            break;
        }
        if (!a.startsWith(u'-') || a == QLatin1String("-")) {
            out.paths << a;
            continue;
        }
        if (!accepted.contains(a))
            return Error{QStringLiteral("неизвестный ключ «%1»").arg(a)};
        if (a == QLatin1String("--json")) {
            out.json = true;
        } else if (a == QLatin1String("-o") || a == QLatin1String("--xlsx") || a == QLatin1String("--template")) {
            const auto v = value();
            if (!v)
                return Error{QStringLiteral("после %1 нужно имя файла").arg(a)};
            (a == QLatin1String("-o") ? out.output : a == QLatin1String("--xlsx") ? out.xlsx : out.templatePath) = *v;
        } else if (a == QLatin1String("--jobs")) {
            const auto v = value();
            bool ok = false;
            const int n = v ? v->toInt(&ok) : 0;
            if (!ok || n < 1 || n > 1024)
                return Error{QStringLiteral("после --jobs нужно число потоков от 1 до 1024")};
            out.jobs = n;
        }
    }
    if (out.paths.isEmpty())
        return Error{QStringLiteral("не указан ни один файл или папка")};
    return std::nullopt;
}

int JobCount(const BatchOptions& o) { return o.jobs > 0 ? o.jobs : std::max(1, QThread::idealThreadCount()); }

ReadProfile ReadAnyProfile(const QString& path)
{
    const ProfileReadResult r = ReadProfileFile(path);
    ReadProfile out;
    if (!r.ok()) {
        out.reason = ReadFailureReason(r);
        return out;
    }
    out.ok = true;
    out.layout = r.layout;
    out.rec = r.layout == ProfileLayout::Current ? r.rec : ToCurrentLayout(r.old);
    return out;
}

std::function<void(int)> ProgressReporter(int total)
{
    if (!ProgressShown(total))
        return {};
    return [total](int done) {
        static std::mutex m;
        std::lock_guard lock(m);
        std::fprintf(stderr, "\rОбработано файлов: %d из %d", done, total);
        std::fflush(stderr);
    };
}

void FinishProgress(int total)
{
    if (ProgressShown(total))
        std::fputs("\n", stderr);
}
