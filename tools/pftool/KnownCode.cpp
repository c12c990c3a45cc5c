#include "Batch.h"

#include "OkvData.h"

std::function<bool(const QString&)> KnownActivityCode()
{
    return [](const QString& code) { return IsKnownOkvCode(code); };
}
