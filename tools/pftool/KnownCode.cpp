#include "Batch.h"

std::function<bool(const QString&)> KnownActivityCode() { return {}; }
