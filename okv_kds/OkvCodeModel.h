#pragma once
// The code table as the picker's grid shows it: "Код ОКВЭД" and "DESCRIPTION",
// rows in stored order, read-only; rows found by the word search are tinted.

#include "okv_kds/OkvData.h"

#include <QAbstractTableModel>

class OkvWordSearch;

class OkvCodeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit OkvCodeModel(const OkvCodeTable& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Rows matching this search get a tint; null for none.
    void setHighlight(const OkvWordSearch* search);

private:
    const OkvCodeTable& table_;
    const OkvWordSearch* highlight_ = nullptr;
};
