#pragma once
// One employee of the labour-protection service. Writes its row straight into the
// staff grid of the main window and closes; "Закрыть" writes nothing.

#include "DateText.h"

#include <QDialog>

class QDateEdit;
class QLineEdit;
class QPushButton;
class StringGrid;
class UserDialogs;

class TFrmSotr : public QDialog {
    Q_OBJECT
public:
    // addMode: add a row at the end; otherwise edit row `editRow`.
    TFrmSotr(StringGrid& grid, bool addMode, int editRow, UserDialogs& dialogs,
             QWidget* parent = nullptr);

    QLineEdit* EdDoljn = nullptr;
    QLineEdit* EdFIO = nullptr;
    QLineEdit* EDNUd = nullptr;
    QDateEdit* DTUd = nullptr;
    QLineEdit* EdOrg = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnClose = nullptr;

    void BtnOkClick();
    void BtnCloseClick();

private:
    void FormCreate();

    StringGrid& grid_;
    bool addMode_;
    int editRow_;
    UserDialogs& dialogs_;
    const DateText dates_;
};
