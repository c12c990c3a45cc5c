#include "Commands.h"

#include <cstdio>

int CmdReport(const QStringList&)
{
    std::fputs("pftool report: ещё не готово\n", stderr);
    return 2;
}
