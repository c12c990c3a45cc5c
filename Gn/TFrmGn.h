#pragma once
// The main window: the enterprise profile on eight pages, with the field rules and
// the two lists. Its controls are the working copy of the profile.

#include "profile/DateText.h"
#include "profile/Profile.h"
#include "profile/ProfileFile.h"
#include "profile/ProfileRec.h"
#include "widgets/InputFilter.h"
#include "widgets/QtUserDialogs.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;
class RadioGroup;
class StringGrid;
class LeaveRules;
struct FieldDef;

class TFrmGn : public QWidget {
    Q_OBJECT
public:
    // Talks to the user through Qt's message boxes.
    explicit TFrmGn(QWidget* parent = nullptr);
    // Talks to the user through `dialogs` (tests pass a scripted one).
    explicit TFrmGn(UserDialogs& dialogs, QWidget* parent = nullptr);
    ~TFrmGn() override;

    // Every field as the controls hold it now.
    Profile snapshot() const;

    // Red marks a flagged field.
    static bool IsFlagged(const QLineEdit* edit);

    // Opens a profile chosen outside the window (the command line, a file dropped
    // on it) exactly as "Загрузить" does after its dialog: the same checks and
    // messages, and the file's folder becomes the current directory.
    void LoadProfile(const QString& path);

    // Where the report template is looked for: the program's folder (tests set another).
    QString ProgramFolder;

    // The record the last save filled or the last load read, as it is now.
    const TProfileRec& record() const { return ProfileRec; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Pages and the window's buttons.
    QTabWidget* PCtrl = nullptr;
    QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet3 = nullptr, *TabSheet4 = nullptr,
            *TabSheet5 = nullptr, *TabSheet6 = nullptr, *TabSheet7 = nullptr, *TabSheet8 = nullptr;
    QPushButton *BitBtn4 = nullptr, *BitBtn5 = nullptr;  // "<< Назад", "Далее >>"
    QPushButton *BtnLoadPr = nullptr, *BtnSavePr = nullptr, *BtnClose = nullptr;
    QPushButton* BtnOpenReport = nullptr;  // "Открыть отчёт": the PDF of the last save

    // "Предприятие".
    QLineEdit *Ed_opf = nullptr, *Ed_inn = nullptr, *Ed_name = nullptr, *Ed_okved = nullptr, *Ed_doljn = nullptr,
              *Ed_fio = nullptr, *Ed_isp_fio = nullptr, *Ed_isp_tlf = nullptr, *Ed_np = nullptr, *Ed_adr = nullptr;
    QComboBox* CombRn = nullptr;
    StringGrid* StrGridKont = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr;

    // "Служба ОТ".
    RadioGroup* RGrpSot = nullptr;
    QLabel* lbl_1 = nullptr;
    StringGrid* StrGridSOT = nullptr;
    QPushButton *BtnAddSotr = nullptr, *BitBtn7 = nullptr, *BitBtn8 = nullptr;

    // "Состояние ОТ".
    QLineEdit *EdYear = nullptr, *Edsrsp = nullptr, *Ed1den = nullptr, *Ed1den_Dead = nullptr, *Eddney = nullptr,
              *EdSredstv = nullptr, *EdNPrikaza = nullptr, *EdNZaklExp = nullptr;
    QLabel* LblNPrikaza = nullptr;
    RadioGroup *RGrpPeriod = nullptr, *RGRpDog = nullptr, *RGrpUlutshenie = nullptr, *RGrpAttRuk = nullptr,
               *RGrpKomissia = nullptr, *RGrpKabOT = nullptr, *RGrpOcenka = nullptr, *RGrpExpertiza = nullptr;
    QDateEdit *DTDUR = nullptr, *DTPrikaza = nullptr, *DTZaklExp = nullptr;
    QCheckBox* CBLongKolD = nullptr;

    // Workplace counts: [class][ColTotal | ColInPeriod][row M, W, J, 18, I], and EdEduc.
    std::array<std::array<std::array<QLineEdit*, kCountRows>, 2>, kClassCount> countEdits{};
    QLineEdit* EdEduc = nullptr;

    // "физ. культура".
    QCheckBox *CBFizMer = nullptr, *CBFizMer_kompensacia = nullptr, *CBFizMer_GTO = nullptr,
              *CBFizMer_ozdorovlenie = nullptr, *CBFizMer_inventar = nullptr, *CBFizMer_ploshadka = nullptr,
              *CBFizMer_club = nullptr, *CBFizMer_bisnes = nullptr;
    // The six sub-measure boxes in the order the rules visit them.
    std::array<QCheckBox*, 6> fizMerSubBoxes() const;

    // Commands of the window's buttons.
    void BitBtn4Click();
    void BitBtn5Click();
    void BtnSavePrClick();
    void BtnLoadPrClick();
    void BtnCloseClick();
    void BtnOpenReportClick();

    // List buttons.
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BtnAddSotrClick();
    void BitBtn7Click();
    void BitBtn8Click();

    // Activity-code field: entering, clicking or typing into it opens the picker.
    void Ed_okvedEnter();
    void Ed_okvedClick();
    void Ed_okvedChange();
    void Ed_okvedExit();
    void openOkvedPicker();

    // The program's one profile record: filled by the save, read into by the load.
    TProfileRec ProfileRec{};
    TProfileRecOld ProfileRecOld{};

    const DateText dates_;  // the regional settings at start, as the program reads them

    // TFrmGnLayout.cpp: controls, texts, layouts; each page adds its controls to the tab order.
    void buildUi();
    // The size at which every page shows whole, without scrolling.
    int unscrolledWidth() const;
    int unscrolledHeight(int width) const;
    void buildTabs();
    QLayout* buildButtons(QList<QWidget*>& order);
    void buildEnterprisePage(QList<QWidget*>& order);
    void createEnterpriseEdits(QWidget* box);
    QFrame* enterpriseDetails(QWidget* p);
    QFrame* contactsPanel(QWidget* p);
    void buildStaffPage(QList<QWidget*>& order);
    void buildStatePage(QList<QWidget*>& order);
    void buildStateFigures(QFrame* box);
    void buildStateMeasures(QFrame* box);
    void buildCountPages(QList<QWidget*>& order);
    void buildSportPage(QList<QWidget*>& order);
    void FormCreate();
    void FormShow();
    // The window within the screen's free area, whatever its size and scale.
    void fitScreen();
    void bindRules();
    void bindKeyFilters();
    void bindLeaveRules();
    // The edits a row's flags apply to: its control, or the 70 count edits.
    QList<QLineEdit*> flaggedEdits(const FieldDef& d) const;

    // Key filters: the field's text and the typed character → what to insert.
    QChar EdN14M1VKeyPress(const QString& text, QChar key) const;
    QChar Ed_innKeyPress(const QString& text, QChar key) const;
    QChar EdSredstvKeyPress(const QString& text, QChar key) const;
    QChar Ed_nameKeyPress(const QString& text, QChar key) const;
    QChar EdNPrikazaKeyPress(const QString& text, QChar key) const;
    QChar EdNZaklExpKeyPress(const QString& text, QChar key) const;
    QChar CombRnKeyPress(const QString& text, QChar key) const;

    // Leave, change, click and show rules.
    static void ZeroIfEmpty(QLineEdit* edit);
    void Ed1denExit();
    void Ed1den_DeadExit();
    void compareInjuryCounts(bool reportFailure);
    void EdSredstvExit();
    void Ed_innExit();
    void Ed_innChange();
    void RGRpDogExit();
    void CBLongKolDExit();
    void EdNPrikazaExit();
    void RGrpExpertizaExit();
    void TabSheet8Show();
    void CBFizMerClick();
    void TabSheet2Exit();

    void deleteSelectedRow(StringGrid* grid);

    // The load: the record's values into the controls, in the order that lets the
    // change and click rules run as they would for the user.
    void applyProfile(const Profile& f, bool older, bool durStored);
    void applyAgreementExtension(const Profile& f);
    void applySportMeasures(const Profile& f);
    void clearAbsent(const FieldDef& d);
    void applyLoaded(const std::optional<ProfileReadResult>& r);
    // A drag of one local file, wherever over the window: true when it was handled.
    bool fileDragEvent(QEvent* event);
    void applyRecord(const TProfileRec& rec);
    void applyRecord(const TProfileRecOld& rec);
    void applyLoadedInn(const QString& inn);

    QtUserDialogs qtDialogs_;
    UserDialogs& dialogs_;
    InputFilter input_;
    LeaveRules* leave_;  // owned by the window
    bool shown_ = false;
    bool framed_ = false;  // fitted again once the window manager has framed the window
    QString lastPdf_;      // absolute path of the PDF the last save wrote
    bool pickerOpen_ = false;
};
