#pragma once
// The zip package of an OOXML document: its parts in their stored order.

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace xlsx {

struct Part {
    QString name;  // without a leading "/"
    QByteArray data;
};

// Reads every part; an error text for a package that is no zip archive or too big.
std::optional<QString> ReadPackage(const QByteArray& bytes, std::vector<Part>& parts);
// Packs the parts, deflated, in the order given.
std::optional<QString> WritePackage(const std::vector<Part>& parts, QByteArray& out);

}  // namespace xlsx
