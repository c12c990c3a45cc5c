#pragma once
// The zip package of an OOXML document: its parts in their stored order.

#include "Error.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace xlsx {

struct Part {
    QString name;  // without a leading "/"
    QByteArray data;
    // Or, for a part too large to hold whole, its data made piece by piece as it is
    // packed: each call sets `piece` to the next one and says whether more follow.
    std::function<bool(QByteArray& piece)> pieces = {};
};

// Reads every part; an error for a package that is no zip archive or too big.
std::optional<Error> ReadPackage(const QByteArray& bytes, std::vector<Part>& parts);
// Packs the parts, deflated, in the order given.
std::optional<Error> WritePackage(const std::vector<Part>& parts, QByteArray& out);

}  // namespace xlsx
