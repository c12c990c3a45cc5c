#include "Commands.h"
int CmdShow(const QStringList&) { return 0; }
