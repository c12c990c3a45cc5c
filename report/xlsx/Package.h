#pragma once
// The zip package of an OOXML document: its parts in their stored order.

#include "base/Error.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QIODevice;

namespace xlsx {

// A piece of a part deflated on its own (raw deflate, its blocks ended at a byte and
// none of them final unless `last`), with the CRC-32 and size of its plain bytes: the
// pieces of a large part can be deflated on several threads and packed in order. A
// piece is under 1 GiB.
struct DeflatedPiece {
    QByteArray bytes;
    unsigned long crc = 0;
    qint64 size = 0;
};
DeflatedPiece DeflatePiece(const QByteArray& plain, bool last, int level);
using DeflatedPieces = std::function<bool(const std::function<bool(const DeflatedPiece&)>& put)>;

struct Part {
    QString name;  // without a leading "/"
    QByteArray data;
    // Or, for a part too large to hold whole, its data made piece by piece as it is
    // packed: each call sets `piece` to the next one and says whether more follow.
    std::function<bool(QByteArray& piece)> pieces = {};
    // Or its data deflated already: the pieces handed to `put` in order, the last one
    // `last`; false when making them failed.
    DeflatedPieces deflated = {};
};

// Reads every part; an error for a package that is no zip archive or too big.
std::optional<Error> ReadPackage(const QByteArray& bytes, std::vector<Part>& parts);
// Packs the parts, deflated, in the order given.
std::optional<Error> WritePackage(const std::vector<Part>& parts, QByteArray& out);
// The same into a device that can seek back (a file), for a package too large to hold.
std::optional<Error> WritePackage(const std::vector<Part>& parts, QIODevice& out);

}  // namespace xlsx
