#pragma once
// One contact of the enterprise: its type and data. Writes its row straight into the
// contact grid of the main window and closes; "Закрыть" writes nothing.

#include "InputFilter.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class StringGrid;

class TFrmKontakt : public QDialog {
    Q_OBJECT
public:
    // addMode: add a row at the end; otherwise edit row `editRow`.
    TFrmKontakt(StringGrid& grid, bool addMode, int editRow, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QComboBox* ComBTypeK = nullptr;
    QLabel* LblKontkt = nullptr;
    QLineEdit* EdKontakt = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnClose = nullptr;

    void BtnOKClick();
    void BtnCloseClick();

private:
    void FormCreate();
    QChar EdKontaktKeyPress(const QString& text, QChar key);

    StringGrid& grid_;
    bool addMode_;
    int editRow_;
    InputFilter input_;
};
