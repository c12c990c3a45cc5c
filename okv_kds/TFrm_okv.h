#pragma once
// "Выбор кода ОКВЭД": the modal picker of the main activity code. The user finds a
// code by typing its digits, by moving through the classifier, or by words of the
// activity's name, and accepts it; the accepted code is the picker's only output.
//
// The main window opens it for its field Ed_okved with
//     TFrm_okv::Execute(*Ed_okved, dialogs);
// which returns when the picker has closed, Ed_okved holding the accepted code or,
// after "Закрыть", its old text. When the picker closes, the main window gets the
// focus back with Qt::ActiveWindowFocusReason: entering the field for that reason
// must not open the picker again.

#include "okv_kds/OkvData.h"
#include "okv_kds/OkvWordSearch.h"
#include "widgets/InputFilter.h"

#include <QDialog>
#include <memory>

class QLineEdit;
class OkvCodeModel;
class UserDialogs;
namespace Ui {
class TFrm_okv;
}

class TFrm_okv : public QDialog {
    Q_OBJECT
public:
    // `okvedText` is the text of Ed_okved: the picker opens on that code if it is one.
    TFrm_okv(UserDialogs& dialogs, const QString& okvedText, QWidget* parent = nullptr);
    ~TFrm_okv() override;

    // Creates a picker over Ed_okved's window, shows it modally and writes the
    // accepted code into Ed_okved before it closes.
    static void Execute(QLineEdit& Ed_okved, UserDialogs& dialogs);

    const OkvCodeTable& codes() const { return cldtset_kdes2; }

signals:
    // "Принять" with a concrete code, just before the picker closes.
    void codeAccepted(const QString& code);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    QChar edt_eh_locateKeyPress(const QString& text, QChar key);
    void edt_eh_locateChange();
    void dbgrd1CellClick();
    void dbgrd1Exit();
    void bitbtn_OkClick();
    void bitbtn_closeClick();

    void edt_wordChange();
    void showWordMatch(int from, int step);

    void currentRowChanged(int row);

    std::unique_ptr<Ui::TFrm_okv> ui;
    UserDialogs& dialogs_;
    const QString okvedText_;
    OkvCodeTable cldtset_kdes2;
    OkvCodeModel* ds_kdes2;
    OkvWordSearch wordSearch_;
    QMetaObject::Connection focusWatch_;
    InputFilter input_;
};
