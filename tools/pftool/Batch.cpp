#include "tools/pftool/Batch.h"

#include "profile/Upgrade.h"
#include "tools/pftool/Messages.h"

#include <QThread>
#include <cstdio>
#include <mutex>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {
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

std::optional<Error> ParseBatchOptions(const Args& args, const QStringList& accepted, BatchOptions& out)
{
    const int n = int(args.size());
    for (int i = 0; i < n; ++i) {
        const QString& a = args[size_t(i)].shown;
        auto arg = [&]() -> std::optional<Arg> {
            if (i + 1 >= n)
                return std::nullopt;
            return args[size_t(++i)];
        };
        auto value = [&]() -> std::optional<QString> {
            const auto v = arg();
            return v ? std::optional(v->shown) : std::nullopt;
        };
        if (a == QLatin1String("--")) {
            out.paths.insert(out.paths.end(), args.begin() + i + 1, args.end());
            break;
        }
        if (!a.startsWith(u'-') || a == QLatin1String("-")) {
            out.paths.push_back(args[size_t(i)]);
            continue;
        }
        if (!accepted.contains(a))
            return Error{QStringLiteral("неизвестный ключ «%1»").arg(a)};
        if (a == QLatin1String("--json")) {
            out.json = true;
        } else if (a == QLatin1String("-o") || a == QLatin1String("--xlsx") || a == QLatin1String("--template")) {
            const auto v = arg();
            if (!v)
                return Error{QStringLiteral("после %1 нужно имя файла").arg(a)};
            if (a == QLatin1String("--template"))
                out.templateFile = *v;
            else
                (a == QLatin1String("-o") ? out.output : out.xlsx) = v->shown;
        } else if (a == QLatin1String("--jobs")) {
            const auto v = value();
            bool ok = false;
            const int n = v ? v->toInt(&ok) : 0;
            if (!ok || n < 1 || n > 1024)
                return Error{QStringLiteral("после --jobs нужно число потоков от 1 до 1024")};
            out.jobs = n;
        }
    }
    if (out.paths.empty())
        return Error{QStringLiteral("не указан ни один файл или папка")};
    return std::nullopt;
}

int JobCount(const BatchOptions& o) { return o.jobs > 0 ? o.jobs : std::max(1, QThread::idealThreadCount()); }

ReadProfile ReadAnyProfile(const NativePath& path)
{
    ReadProfile out;
    if (ReadCurrentProfile(path, out.rec, out.file)) {
        out.ok = true;
        return out;
    }
    const ProfileReadResult r = ReadProfileFile(path);
    out.file = r.file;
    if (!r.ok()) {
        out.reason = ReadFailureReason(r);
        return out;
    }
    out.ok = true;
    out.layout = r.layout;
    out.rec = r.layout == ProfileLayout::Current ? r.rec : ToCurrentLayout(r.old);
    return out;
}

std::optional<QString> InputFiles::inputAt(const QString& output) const
{
    const auto id = FileIdOf(NativePathOf(output));
    if (!id)
        return std::nullopt;
    const auto it = files_.constFind(*id);
    return it == files_.cend() ? std::nullopt : std::optional(*it);
}

QString OutputIsInputText(const QString& output, const QString& input)
{
    return QStringLiteral("«%1» — это тот же файл, что и входной «%2»: входные файлы не перезаписываются")
        .arg(output, input);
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

std::function<void(int)> WalkProgress()
{
    if (!IsTerminal(stderr))
        return {};
    return [](int done) {
        if (done > kProgressAbove) {
            std::fprintf(stderr, "\rОбработано файлов: %d", done);
            std::fflush(stderr);
        }
    };
}

void FinishProgress(int total)
{
    if (ProgressShown(total))
        std::fputs("\n", stderr);
}
