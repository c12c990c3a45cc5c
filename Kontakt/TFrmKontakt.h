#pragma once
// One contact of the enterprise: its type and data. Writes its row straight into the
// contact grid of the main window and closes; "Закрыть" writes nothing.

#include "widgets/InputFilter.h"
#include "widgets/ListRowDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;

class TFrmKontakt : public ListRowDialog {
    Q_OBJECT
public:
    TFrmKontakt(StringGrid& grid, GridRow target, QWidget* parent = nullptr);

private:
    void fill(const QStringList& cells) override;
    QStringList cells() const override;
    QChar EdKontaktKeyPress(const QString& text, QChar key);

    QLabel* Label1 = nullptr;
    QComboBox* ComBTypeK = nullptr;
    QLabel* LblKontkt = nullptr;
    QLineEdit* EdKontakt = nullptr;
    InputFilter input_;
};
