#include "tools/pftool/Messages.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <QStringDecoder>
#include <fcntl.h>
#include <io.h>
#include <thread>
#include <vector>
#include <windows.h>
#endif

QString ReadFailureReason(const ProfileReadResult& r)
{
    switch (r.code()) {
    case Error::Ok: return {};
    case Error::Failed:
    case Error::NotANumber:  // no read reports these
    case Error::TooManyRows: return r.message();
    case Error::CannotOpen: return r.systemReason;
    case Error::TooShort:
        if (!r.systemReason.isEmpty())
            return QStringLiteral("не удается прочитать файл: %1").arg(r.systemReason);
        return QStringLiteral("файл слишком короткий (%1 байт; профиль занимает %2 байта, "
                              "профиль прежнего формата — %3): это не профиль ОРГЛИСТ")
            .arg(r.size)
            .arg(sizeof(TProfileRec))
            .arg(sizeof(TProfileRecOld));
    case Error::NotProfile: return QStringLiteral("нет подписи «ОРГЛИСТ»: файл не является профилем ОРГЛИСТ");
    case Error::BadVersion: return QStringLiteral("неверная версия файла: %1 (читаются версии 2 и 3)").arg(r.version());
    }
    return {};
}

// pftool's own texts hold no "/" but in paths.
void PrintError(const QString& text) { std::fprintf(stderr, "pftool: %s\n", qUtf8Printable(NativeSeparators(text))); }

void PrintProblem(const QString& file, const QString& reason) { PrintError(file + QStringLiteral(": ") + reason); }

int UsageError(const char* command, const QString& message)
{
    std::fprintf(stderr, "pftool: %s: %s\nСправка: pftool %s --help\n", command,
                 qUtf8Printable(NativeSeparators(message)), command);
    return kExitUsage;
}

#ifdef _WIN32
namespace {

// A console's stream goes through a pipe; a thread turns what comes out of it into
// UTF-16 for the console (a character cut between two reads waits for its rest).
struct ConsolePipe {
    int fd;  // the stream's descriptor, now the pipe's writing end
    std::thread pump;
};
std::vector<ConsolePipe>& Pipes()
{
    static std::vector<ConsolePipe> pipes;
    return pipes;
}

void Pump(HANDLE from, HANDLE console)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(from, buf, sizeof buf, &n, nullptr) && n > 0) {
        const QString text = utf8.decode(QByteArrayView(buf, n));
        DWORD written = 0;
        WriteConsoleW(console, reinterpret_cast<const wchar_t*>(text.utf16()), DWORD(text.size()), &written, nullptr);
    }
    CloseHandle(from);
    CloseHandle(console);
}

}  // namespace

void UseConsolesInRussian()
{
    for (FILE* stream : {stdout, stderr}) {
        const int fd = _fileno(stream);
        const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
        DWORD mode = 0;
        if (h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode))
            continue;  // a pipe or a file: UTF-8 as it is
        HANDLE console = nullptr, readEnd = nullptr, writeEnd = nullptr;
        if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &console, 0, FALSE, DUPLICATE_SAME_ACCESS))
            continue;
        if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) {
            CloseHandle(console);
            continue;
        }
        const int pipeFd = _open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), _O_BINARY | _O_WRONLY);
        std::fflush(stream);
        if (pipeFd < 0 || _dup2(pipeFd, fd) != 0) {
            if (pipeFd >= 0)
                _close(pipeFd);
            else
                CloseHandle(writeEnd);
            CloseHandle(readEnd);
            CloseHandle(console);
            continue;
        }
        _close(pipeFd);
        Pipes().push_back({fd, std::thread(Pump, readEnd, console)});
    }
    if (!Pipes().empty())
        std::atexit(FlushConsoles);
}

void FlushConsoles()
{
    std::fflush(stdout);
    std::fflush(stderr);
    for (ConsolePipe& p : Pipes()) {
        _close(p.fd);  // the pump reads the rest, then the end
        p.pump.join();
    }
    Pipes().clear();
}
#else
void UseConsolesInRussian() {}
void FlushConsoles()
{
    std::fflush(stdout);
    std::fflush(stderr);
}
#endif
