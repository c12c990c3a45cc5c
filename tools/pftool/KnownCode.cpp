#include "tools/pftool/Batch.h"

#include "okv_kds/OkvData.h"

std::function<bool(const QString&)> KnownActivityCode()
{
    return [](const QString& code) { return IsKnownOkvCode(code); };
}
