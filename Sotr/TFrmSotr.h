#pragma once
// One employee of the labour-protection service. Writes its row straight into the
// staff grid of the main window and closes; "Закрыть" writes nothing.

#include "profile/DateText.h"
#include "widgets/ListRowDialog.h"

class QDateEdit;
class QLineEdit;
class UserDialogs;

class TFrmSotr : public ListRowDialog {
    Q_OBJECT
public:
    TFrmSotr(StringGrid& grid, GridRow target, UserDialogs& dialogs, QWidget* parent = nullptr);

private:
    void fill(const QStringList& cells) override;
    QStringList cells() const override;

    QLineEdit* EdDoljn = nullptr;
    QLineEdit* EdFIO = nullptr;
    QLineEdit* EDNUd = nullptr;
    QDateEdit* DTUd = nullptr;
    QLineEdit* EdOrg = nullptr;
    UserDialogs& dialogs_;
    const DateText dates_;
};
