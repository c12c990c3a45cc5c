#include "okv_kds/TFrm_okv.h"

#include "dialogs/UserDialogs.h"
#include "okv_kds/OkvCodeModel.h"
#include "ui_TFrm_okv.h"
#include "widgets/Accessible.h"
#include "widgets/Buttons.h"
#include "widgets/KeyFilters.h"
#include "widgets/WindowFont.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

TFrm_okv::TFrm_okv(UserDialogs& dialogs, const QString& okvedText, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrm_okv>()), dialogs_(dialogs), okvedText_(okvedText),
      ds_kdes2(new OkvCodeModel(cldtset_kdes2, this)), wordSearch_(OkvCodeRows())
{
    setFont(WindowFont());

    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(744, 470);

    // The grid: one row per code in stored order, following the table's current row.
    QTableView* grid = ui->dbgrd1;
    grid->setModel(ds_kdes2);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    grid->horizontalHeader()->resizeSection(0, grid->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00")) + 48);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (current.isValid())
            cldtset_kdes2.setCurrentRow(current.row());
    });
    connect(grid, &QTableView::clicked, this, &TFrm_okv::dbgrd1CellClick);
    // Enter in the grid takes its row before the default button accepts; a double
    // click is a click and an accept.
    connect(grid, &QTableView::activated, this, &TFrm_okv::dbgrd1CellClick);
    connect(grid, &QTableView::doubleClicked, this, &TFrm_okv::bitbtn_OkClick);
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old == ui->dbgrd1 && now && now->window() == this)
            dbgrd1Exit();
    });

    QPalette red = ui->lbl_2->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    ui->lbl_2->setPalette(red);

    QPalette quiet = ui->lbl_word_found->palette();
    quiet.setColor(QPalette::WindowText, quiet.color(QPalette::PlaceholderText));
    ui->lbl_word_found->setPalette(quiet);
    ui->DBText1->setFont([&] {
        QFont b = font();
        b.setBold(true);
        return b;
    }());

    ui->dbnav1_first->setText(QStringLiteral("|◄"));
    ui->dbnav1_prior->setText(QStringLiteral("◄"));
    ui->dbnav1_next->setText(QStringLiteral("►"));
    ui->dbnav1_last->setText(QStringLiteral("►|"));
    connect(ui->dbnav1_first, &QPushButton::clicked, &cldtset_kdes2, &OkvCodeTable::first);
    connect(ui->dbnav1_prior, &QPushButton::clicked, &cldtset_kdes2, &OkvCodeTable::prior);
    connect(ui->dbnav1_next, &QPushButton::clicked, &cldtset_kdes2, &OkvCodeTable::next);
    connect(ui->dbnav1_last, &QPushButton::clicked, &cldtset_kdes2, &OkvCodeTable::last);
    // Enter presses the focused button; elsewhere it is "Принять", the default.
    for (QPushButton* b :
         {ui->dbnav1_first, ui->dbnav1_prior, ui->dbnav1_next, ui->dbnav1_last, ui->bitbtn_Ok, ui->bitbtn_close})
        PressOnEnter(b);

    connect(&cldtset_kdes2, &OkvCodeTable::currentChanged, this, &TFrm_okv::currentRowChanged);
    connect(ui->edt_eh_locate, &QLineEdit::textChanged, this, &TFrm_okv::edt_eh_locateChange);
    // Pasted digits go in one by one, as typed, so that the full stops come in.
    input_.attach(
        ui->edt_eh_locate, [this](const QString& t, QChar k) { return edt_eh_locateKeyPress(t, k); },
        InputFilter::Feed::AsTyped);

    connect(ui->bitbtn_Ok, &QPushButton::clicked, this, &TFrm_okv::bitbtn_OkClick);
    connect(ui->bitbtn_close, &QPushButton::clicked, this, &TFrm_okv::bitbtn_closeClick);

    connect(ui->edt_word, &QLineEdit::textChanged, this, &TFrm_okv::edt_wordChange);
    ui->edt_word->installEventFilter(this);
    ui->btn_word_prior->setFocusPolicy(Qt::NoFocus);
    ui->btn_word_next->setFocusPolicy(Qt::NoFocus);
    connect(ui->btn_word_prior, &QToolButton::clicked, this,
            [this] { showWordMatch(cldtset_kdes2.currentRow() - 1, -1); });
    connect(ui->btn_word_next, &QToolButton::clicked, this,
            [this] { showWordMatch(cldtset_kdes2.currentRow() + 1, +1); });
    ui->btn_word_prior->setEnabled(false);
    ui->btn_word_next->setEnabled(false);
    NameControls(this);

    currentRowChanged(cldtset_kdes2.currentRow());
}

TFrm_okv::~TFrm_okv()
{
    // The child widgets outlive this object's members: unhook everything that
    // reads the members before the widgets go.
    disconnect(focusWatch_);
    ui->edt_word->removeEventFilter(this);
    ui->dbgrd1->setModel(nullptr);
}

void TFrm_okv::Execute(QLineEdit& Ed_okved, UserDialogs& dialogs)
{
    TFrm_okv picker(dialogs, Ed_okved.text(), Ed_okved.window());
    QPointer<QLineEdit> field = &Ed_okved;
    connect(&picker, &TFrm_okv::codeAccepted, &picker, [field](const QString& code) {
        if (field)
            field->setText(code);
    });
    picker.exec();
}

void TFrm_okv::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFrm_okv::FormShow()
{
    if (!okvedText_.isEmpty() && cldtset_kdes2.locate(okvedText_))
        ui->edt_eh_locate->setText(cldtset_kdes2.current().code.toString());
    ui->edt_eh_locate->setFocus();
}

// Backspace and the digits pass; every other character, the full stop included,
// is discarded.
QChar TFrm_okv::edt_eh_locateKeyPress(const QString& text, QChar key) { return DigitKey(text, key); }

// Search as the user types. Every change made here is itself a change and runs
// the whole rule at once on the new text, before this run goes on.
void TFrm_okv::edt_eh_locateChange()
{
    QLineEdit* box = ui->edt_eh_locate;
    const auto replace = [box](const QString& text) {
        box->setText(text);
        box->setCursorPosition(int(box->text().size()));
    };
    if (const qsizetype n = box->text().size(); n == 3 || n == 6) {
        QString t = box->text();
        t.insert(n - 1, u'.');
        replace(t);
    }
    if (box->text().contains(QStringLiteral(".."))) {
        QString t = box->text();
        t.chop(2);
        replace(t);
    }
    if (box->text().size() > 8) {
        QString t = box->text();
        t.chop(1);
        replace(t);
    }
    cldtset_kdes2.locate(box->text());
}

void TFrm_okv::dbgrd1CellClick() { ui->edt_eh_locate->setText(cldtset_kdes2.current().code.toString()); }

void TFrm_okv::dbgrd1Exit() { ui->edt_eh_locate->setText(cldtset_kdes2.current().code.toString()); }

void TFrm_okv::bitbtn_OkClick()
{
    // The current row, not the search text, is taken, so both must name at least a
    // subclass: a class ("01") is never accepted, however the row was reached.
    const QStringView code = cldtset_kdes2.current().code;
    if (ui->edt_eh_locate->text().size() < 4 || code.size() < 4) {
        dialogs_.message(QStringLiteral("Необходимо выбрать конкретный код ОКВЭД!"));
        return;
    }
    emit codeAccepted(code.toString());
    accept();
}

void TFrm_okv::bitbtn_closeClick() { reject(); }

void TFrm_okv::currentRowChanged(int row)
{
    QTableView* grid = ui->dbgrd1;
    const QModelIndex current = grid->selectionModel()->currentIndex();
    if (current.row() != row) {
        const QModelIndex index = ds_kdes2->index(row, current.isValid() ? current.column() : 0);
        grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        grid->scrollTo(index);
    }
    const OkvSectionRow& section = cldtset_kdes2.currentSection();
    ui->DBText1->setText(section.code.toString());
    ui->DBText2->setText(section.description.toString());
    ui->dbnav1_first->setEnabled(!cldtset_kdes2.isFirst());
    ui->dbnav1_prior->setEnabled(!cldtset_kdes2.isFirst());
    ui->dbnav1_next->setEnabled(!cldtset_kdes2.isLast());
    ui->dbnav1_last->setEnabled(!cldtset_kdes2.isLast());
}

void TFrm_okv::edt_wordChange()
{
    wordSearch_.setQuery(ui->edt_word->text());
    ds_kdes2->setHighlight(wordSearch_.isEmpty() ? nullptr : &wordSearch_);
    const bool found = wordSearch_.count() > 0;
    ui->btn_word_prior->setEnabled(found);
    ui->btn_word_next->setEnabled(found);
    if (wordSearch_.isEmpty())
        ui->lbl_word_found->clear();
    else if (!found)
        ui->lbl_word_found->setText(QStringLiteral("ничего не найдено"));
    else
        ui->lbl_word_found->setText(QStringLiteral("найдено: %1").arg(wordSearch_.count()));
    if (found)
        showWordMatch(0, +1);
}

// Makes a found row current and puts its code into the search box, as a click in
// the grid does, so that "Принять" checks and takes the same row.
void TFrm_okv::showWordMatch(int from, int step)
{
    const int row = wordSearch_.find(from, step);
    if (row < 0)
        return;
    cldtset_kdes2.setCurrentRow(row);
    ui->edt_eh_locate->setText(cldtset_kdes2.current().code.toString());
    ui->dbgrd1->scrollTo(ds_kdes2->index(row, 0), QAbstractItemView::PositionAtCenter);
}

bool TFrm_okv::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->edt_word && event->type() == QEvent::KeyPress) {
        // Enter and the arrows step through the found rows; Enter never accepts here.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
            showWordMatch(cldtset_kdes2.currentRow() + 1, +1);
            return true;
        }
        if (key == Qt::Key_Up) {
            showWordMatch(cldtset_kdes2.currentRow() - 1, -1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
