/*
 * Runs the profile window: connects the controls to their rules, carries out the save and load
 * commands and fits the window to the screen. A save hands a snapshot of the controls and
 * ProfileRec to the save command, then updates the flags and the report button from its result. A
 * load from the dialog, a given path or a dropped file ends in applyLoaded, which fills the
 * controls. Key filters act while text is entered, change rules when a value changes and leave
 * rules when a control is left; several rules call one another through the signals they set off.
 */
#include "Gn/TFrmGn.h"
#include "Gn/TFrmGnInternal.h"

#include "Gn/FileVersion.h"
#include "Gn/SaveReport.h"
#include "Kontakt/TFrmKontakt.h"
#include "Sotr/TFrmSotr.h"
#include "okv_kds/TFrm_okv.h"
#include "profile/Fields.h"
#include "profile/Inn.h"
#include "profile/LoadCommand.h"
#include "profile/Rules.h"
#include "profile/SaveCommand.h"
#include "profile/WindowMessages.h"
#include "widgets/Clock.h"
#include "widgets/KeyFilters.h"
#include "widgets/LeaveRules.h"
#include "widgets/RadioGroup.h"
#include "widgets/StringGrid.h"
#include "widgets/Wheel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

namespace {
// The colour is itself the stored flag: SetFlagged writes it into the palette and IsFlagged
// compares against it. Giving an edit this text colour for another purpose would make it count as
// flagged.
const QColor kFlagged = Qt::red;
}  // namespace

void gn::SetFlagged(QLineEdit* edit, bool flagged)
{
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, flagged ? kFlagged : QColor(Qt::black));
    edit->setPalette(pal);
}

namespace {

using gn::kTypingLimit;
using gn::SetFlagged;

// Puts the typing limit back after maxLength was raised for a longer text. With a limit of 10 and
// a text of 14 characters under a raised maxLength, the edit keeps the text whole while it is
// shortened; at 10 characters the limit of 10 holds again.
void KeepWholeTexts(QLineEdit* e)
{
    const int limit = e->maxLength();
    e->setProperty(kTypingLimit, limit);
    QObject::connect(e, &QLineEdit::textChanged, e, [e, limit](const QString& t) {
        if (e->maxLength() > limit && t.size() <= limit) {
            // Setting the maximum length can move the cursor, which would disturb someone typing
            // in the middle of the text, so its position is put back.
            const int cursor = e->cursorPosition();
            e->setMaxLength(limit);
            e->setCursorPosition(cursor);
        }
    });
}

}  // namespace

// The reference is bound before qtDialogs_ is constructed, so the other constructor may store it
// but must not call through it until its members are built.
TFrmGn::TFrmGn(QWidget* parent) : TFrmGn(qtDialogs_, parent) {}

TFrmGn::TFrmGn(UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent), ProgramFolder(QCoreApplication::applicationDirPath()), qtDialogs_(this), dialogs_(dialogs),
      input_(this), leave_(new LeaveRules(this))
{
    // buildUi comes first, since the steps after it look up, connect or fill the controls it
    // creates.
    buildUi();
    bindRules();
    WheelOnlyWithFocusIn(this);
    FormCreate();
    setAcceptDrops(true);
    // An edit that accepts drops would take a dragged file as text, so the window watches it.
    // Edits with a key filter stopped accepting drops in bindRules, and their drags go on to the
    // window by themselves; Ed_okved is already watched. This loop must therefore stay after
    // bindRules.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (e->acceptDrops() && e != Ed_okved)
            e->installEventFilter(this);
}

TFrmGn::~TFrmGn()
{
    // Children lose the focus while they are destroyed; no rule may run then.
    disconnect(qApp, nullptr, this, nullptr);
}

void TFrmGn::FormCreate()
{
    // Cells are addressed by column first, then row; row 0 holds the headings.
    StrGridKont->setCell(0, 0, QStringLiteral("Тип контакта"));
    StrGridKont->setCell(1, 0, QStringLiteral("Данные контакта"));
    const QStringList sotr{QStringLiteral("Должность"), QStringLiteral("ФИО"), QStringLiteral("№ удостоверения"),
                           QStringLiteral("Дата выдачи"), QStringLiteral("Кем выдано")};
    for (int c = 0; c < sotr.size(); ++c)
        StrGridSOT->setCell(c, 0, sotr[c]);

    // The clock is read once, so the dates, the year and the period agree even when the window is
    // created around midnight.
    const QDateTime now = Clock::now();
    DTPrikaza->setDate(now.date());
    DTZaklExp->setDate(now.date());
    EdYear->setText(QString::number(now.date().year()));
    // Months 1 to 6 select item 1, months 7 to 12 item 0: a start in June gives 1, in July 0.
    RGrpPeriod->setItemIndex(now.date().month() <= 6 ? 1 : 0);
}

void TFrmGn::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. They and later shows by the program must not run FormShow again, which would move
    // the window and the focus.
    if (!shown_ && !event->spontaneous()) {
        shown_ = true;
        FormShow();
    }
}

void TFrmGn::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // By its first activation the window has its frame, wherever the window manager
    // put it: the fit is made again with the frame's true size.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !framed_) {
        // Set once and not reset, so a later activation does not pull back a window the user has
        // moved or resized.
        framed_ = true;
        fitScreen();
    }
}

void TFrmGn::FormShow()
{
    setWindowTitle(QStringLiteral("КЛЕВЕР. ОРГЛИСТ. версия ") +
                   GetFileVersionStr(QCoreApplication::applicationFilePath()));
    fitScreen();
    // The clerk starts typing in the first field of the first page.
    Ed_opf->setFocus(Qt::OtherFocusReason);
}

// Grows the window until its pages show whole, limits it to the free area less the frame, and
// centres it. With 1366 x 728 free and a frame of 8, 31, 8, 8, the room is 1350 x 689, so a page
// width of 1400 is cut to 1350.
void TFrmGn::fitScreen()
{
    // A maximized or full-screen window has its size from the window system and is left as it is.
    const QScreen* s = screen();
    if (!s || isMaximized() || isFullScreen())
        return;
    const QRect free = s->availableGeometry();
    const QRect inner = geometry(), outerNow = frameGeometry();
    QMargins frame(inner.left() - outerNow.left(), inner.top() - outerNow.top(), outerNow.right() - inner.right(),
                   outerNow.bottom() - inner.bottom());
    // Before the window manager has framed it, a title bar and borders as Windows draws them.
    if (frame.isNull())
        frame = QMargins(8, 31, 8, 8);
    const QSize room = free.size().shrunkBy(frame);
    // Every page whole where the screen has room; the pages scroll where it has not.
    const int width = qMin(qMax(size().width(), unscrolledWidth()), room.width());
    // The height is asked for at the width just settled, because the height the pages need depends
    // on it.
    const int height = qMin(qMax(size().height(), unscrolledHeight(width)), room.height());
    // The layout's minimum size wins over the computed one, but is itself first cut to the room on
    // the screen.
    const QSize fitted = QSize(width, height).expandedTo(minimumSizeHint().boundedTo(room));
    if (fitted != size())
        resize(fitted);
    QRect outer = QRect(QPoint(), fitted).marginsAdded(frame);
    outer.moveCenter(free.center());
    // The title bar stays on the screen even when the window is wider than it.
    outer.moveTopLeft(QPoint(qMax(free.left(), outer.left()), qMax(free.top(), outer.top())));
    // For a window, move() takes the corner of the frame, so the outer rectangle is used and not
    // the inner one.
    move(outer.topLeft());
}

void TFrmGn::bindRules()
{
    struct Command {
        QPushButton* TFrmGn::*button;
        void (TFrmGn::*click)();
    };
    // The table holds member pointers, not objects, so one static copy serves any window of this
    // class. The buttons are looked up when the loop connects them and must exist by then.
    static const Command commands[] = {
        {&TFrmGn::BitBtn4, &TFrmGn::BitBtn4Click},     {&TFrmGn::BitBtn5, &TFrmGn::BitBtn5Click},
        {&TFrmGn::BtnSavePr, &TFrmGn::BtnSavePrClick}, {&TFrmGn::BtnLoadPr, &TFrmGn::BtnLoadPrClick},
        {&TFrmGn::BtnClose, &TFrmGn::BtnCloseClick},   {&TFrmGn::BtnOpenReport, &TFrmGn::BtnOpenReportClick},
        {&TFrmGn::BitBtn1, &TFrmGn::BitBtn1Click},     {&TFrmGn::BitBtn2, &TFrmGn::BitBtn2Click},
        {&TFrmGn::BitBtn3, &TFrmGn::BitBtn3Click},     {&TFrmGn::BtnAddSotr, &TFrmGn::BtnAddSotrClick},
        {&TFrmGn::BitBtn7, &TFrmGn::BitBtn7Click},     {&TFrmGn::BitBtn8, &TFrmGn::BitBtn8Click},
    };
    for (const Command& c : commands)
        connect(this->*c.button, &QPushButton::clicked, this, c.click);
    // This call also adds the zero-if-empty leave rules, which have to stand before the count
    // comparisons that bindLeaveRules adds for the same fields.
    bindKeyFilters();
    bindLeaveRules();

    // Change, click and show rules.
    connect(Ed_inn, &QLineEdit::textChanged, this, &TFrmGn::Ed_innChange);
    connect(Ed_okved, &QLineEdit::textChanged, this, &TFrmGn::Ed_okvedChange);
    Ed_okved->installEventFilter(this);
    // The leave rule does no more than set the caption from the box's state, so it serves each
    // toggle as well.
    connect(CBLongKolD, &QCheckBox::toggled, this, &TFrmGn::CBLongKolDExit);
    connect(CBFizMer, &QCheckBox::toggled, this, &TFrmGn::CBFizMerClick);
    // The control that takes the focus shows whole on its page, not just its cursor.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Climbs from the focused control to the nearest scroll area. A control without one, or no
        // focus at all, ends the loop with nothing scrolled.
        for (QWidget* p = now ? now->parentWidget() : nullptr; p && p != this; p = p->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(p)) {
                const QRect r(now->mapTo(scroll->widget(), QPoint()), now->size());
                // ensureVisible takes a point and the margins around it, so half the size plus 8
                // pixels asks for the whole control: a 200 x 24 field asks for 108 pixels to
                // either side and 20 above and below.
                scroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 8, r.height() / 2 + 8);
                return;
            }
    });
    // The rule runs whenever the page comes up, because the choice it depends on, RGrpUlutshenie,
    // is made on another page and may have changed meanwhile.
    connect(PCtrl, &QTabWidget::currentChanged, this, [this](int index) {
        if (PCtrl->widget(index) == TabSheet8)
            TabSheet8Show();
    });
}

// Key filters: those the field list gives its rows, with their zero-if-empty leave
// rules, then the fields' own.
void TFrmGn::bindKeyFilters()
{
    auto filter = [this](QLineEdit* e, QChar (TFrmGn::*f)(const QString&, QChar) const) {
        input_.attach(e, [this, f](const QString& t, QChar k) { return (this->*f)(t, k); });
    };
    for (const FieldDef& d : kFields)
        for (QLineEdit* e : flaggedEdits(d)) {
            // The typing limit is read from maxLength at this moment, so this has to run before
            // anything raises it.
            if (d.has(field::KeepWhole))
                KeepWholeTexts(e);
            if (d.has(field::Digits))
                filter(e, &TFrmGn::EdN14M1VKeyPress);
            if (d.has(field::ZeroIfEmpty))
                leave_->add(e, [e] { ZeroIfEmpty(e); });
        }
    // An edit holds one filter, and a later attach replaces the earlier. The fields' own filters
    // therefore come after the loop and win over the digit filter where both apply.
    filter(Ed_name, &TFrmGn::Ed_nameKeyPress);
    filter(Ed_inn, &TFrmGn::Ed_innKeyPress);
    filter(EdSredstv, &TFrmGn::EdSredstvKeyPress);
    filter(EdNPrikaza, &TFrmGn::EdNPrikazaKeyPress);
    filter(EdNZaklExp, &TFrmGn::EdNZaklExpKeyPress);
    input_.attach(CombRn, [this](const QString& t, QChar k) { return CombRnKeyPress(t, k); });
}

void TFrmGn::bindLeaveRules()
{
    // Leave rules, in the order they run when one move leaves several controls.
    leave_->add(Ed1den, [this] { Ed1denExit(); });
    leave_->add(Ed1den_Dead, [this] { Ed1den_DeadExit(); });
    leave_->add(EdSredstv, [this] { EdSredstvExit(); });
    leave_->add(Ed_inn, [this] { Ed_innExit(); });
    leave_->add(RGRpDog, [this] { RGRpDogExit(); });
    leave_->add(CBLongKolD, [this] { CBLongKolDExit(); });
    // The choice and its number field share one rule, so the number is cleared whichever of the
    // two is left while item 0 is chosen. RGrpExpertiza and EdNZaklExp are paired in the same way.
    leave_->add(RGrpOcenka, [this] { EdNPrikazaExit(); });
    leave_->add(EdNPrikaza, [this] { EdNPrikazaExit(); });
    leave_->add(RGrpExpertiza, [this] { RGrpExpertizaExit(); });
    leave_->add(EdNZaklExp, [this] { RGrpExpertizaExit(); });
    leave_->add(TabSheet2, [this] { TabSheet2Exit(); });
    leave_->add(Ed_okved, [this] { Ed_okvedExit(); });
}

// ---- Commands of the window's buttons -------------------------------------------

void TFrmGn::BitBtn4Click()
{
    if (PCtrl->currentIndex() > 0)
        PCtrl->setCurrentIndex(PCtrl->currentIndex() - 1);
}

void TFrmGn::BitBtn5Click()
{
    if (PCtrl->currentIndex() < PCtrl->count() - 1)
        PCtrl->setCurrentIndex(PCtrl->currentIndex() + 1);
}

void TFrmGn::BtnSavePrClick()
{
    const QDateTime now = Clock::now();  // once: the profile's date and the report's NOW agree
    SaveReport report(ProgramFolder, now);
    const SaveResult r = RunSaveCommand(snapshot(), ProfileRec, dialogs_, now.date(), &report);
    SetFlagged(Ed_inn, !r.innValid);
    if (r.showStaffPage)
        PCtrl->setCurrentWidget(TabSheet2);
    // A save that wrote no PDF (no template) leaves nothing to open; a refused one
    // leaves the report of the save before.
    if (!r.reportFileName.isEmpty())
        lastPdf_ = QFileInfo(r.reportFileName).absoluteFilePath();
    else if (r.saved)
        lastPdf_.clear();
    // The path is kept absolute because a load changes the current directory. The button also
    // needs the file to be on disk, not just a remembered path.
    BtnOpenReport->setEnabled(!lastPdf_.isEmpty() && QFileInfo(lastPdf_).isFile());
}

void TFrmGn::BtnOpenReportClick()
{
    const QString shown = QDir::toNativeSeparators(lastPdf_);
    // The file may have been moved or deleted since the save enabled the button, so it is looked
    // for again.
    if (!QFileInfo(lastPdf_).isFile()) {
        BtnOpenReport->setEnabled(false);
        dialogs_.message(kMsgReportMissing.arg(shown));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(lastPdf_)))
        dialogs_.error(kMsgReportNoViewer.arg(shown));
}

void TFrmGn::BtnLoadPrClick() { applyLoaded(RunLoadCommand(dialogs_)); }

void TFrmGn::LoadProfile(const QString& path) { applyLoaded(LoadChosenFile(dialogs_, path)); }

void TFrmGn::applyLoaded(const std::optional<ProfileReadResult>& r)
{
    if (!r)
        return;  // cancelled or rejected: the window is as it was
    if (r->layout == ProfileLayout::Current) {
        ProfileRec = r->rec;
        applyRecord(ProfileRec);
        // Works on the kept record after the controls are filled, so applyRecord still sees the
        // record as it was read.
        ClearListCells(ProfileRec);
    } else {
        ProfileRecOld = r->old;
        applyRecord(ProfileRecOld);
    }
}

// ---- A profile dropped on the window --------------------------------------------

namespace {

// The one local file a drag carries, empty for anything else (text, several files).
QString DraggedFile(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1 || !mime->urls().first().isLocalFile())
        return {};
    return mime->urls().first().toLocalFile();
}

}  // namespace

// Shared by the window's drag handlers and by eventFilter, so a file is treated alike over the
// window and over a watched edit. Other events and drags with other content give false and are
// left to the caller.
bool TFrmGn::fileDragEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // Drag-enter and drag-move events derive from QDropEvent, so one cast serves all three
        // cases.
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = DraggedFile(drop->mimeData());
        if (path.isEmpty())
            return false;
        // The source may propose a move and then delete its file once the drop is accepted;
        // answering with a copy leaves the file where it is.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // After the drop has ended: the load may show a message box.
        if (event->type() == QEvent::Drop)
            QTimer::singleShot(0, this, [this, path] { LoadProfile(path); });
        return true;
    }
    default: return false;
    }
}

void TFrmGn::dragEnterEvent(QDragEnterEvent* event)
{
    if (!fileDragEvent(event))
        event->ignore();
}

void TFrmGn::dragMoveEvent(QDragMoveEvent* event)
{
    if (!fileDragEvent(event))
        event->ignore();
}

void TFrmGn::dropEvent(QDropEvent* event)
{
    if (!fileDragEvent(event))
        event->ignore();
}

void TFrmGn::BtnCloseClick() { close(); }

// ---- Activity code ---------------------------------------------------------------

bool TFrmGn::eventFilter(QObject* watched, QEvent* event)
{
    // A file dragged over a field is for the window, not text for the field.
    if (fileDragEvent(event))
        return true;
    // The other watched edits are here for the file check alone; what follows is for Ed_okved.
    if (watched != Ed_okved)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn: {
        // A click opens the picker through its press; the focus coming back when a
        // window closes opens nothing.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
            Ed_okvedEnter();
        break;
    }
    case QEvent::MouseButtonPress:
        // The press is consumed, so the edit does not also place its cursor or start a selection
        // while the picker opens.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            Ed_okvedClick();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        // Ed_okvedKeyPress: the typed character goes nowhere, the picker opens.
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Tab, Enter, Backspace and Delete carry no printable text, so they keep their usual
        // effect: a code can be erased from the keyboard, but typing one opens the picker.
        if (!text.isEmpty() && text[0].isPrint()) {
            openOkvedPicker();
            return true;
        }
        break;
    }
    // Text from an input method does not arrive as a key press and would slip past the test above,
    // so it is dropped.
    case QEvent::InputMethod: return true;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmGn::Ed_okvedEnter() { openOkvedPicker(); }
void TFrmGn::Ed_okvedClick() { openOkvedPicker(); }

void TFrmGn::openOkvedPicker()
{
    // The picker is opened from focus, click and key events, and one of these may arrive while it
    // is still up. The flag keeps a second one from opening on top of it.
    if (pickerOpen_)
        return;
    pickerOpen_ = true;
    TFrm_okv::Execute(*Ed_okved, dialogs_);
    pickerOpen_ = false;
}

// Puts the dots in as the code grows: "011" becomes "01.1", and "01.111" becomes "01.11.1".
// setText runs this rule again, but the new lengths, 4 and 7, match neither test, so it ends
// there.
void TFrmGn::Ed_okvedChange()
{
    const QString t = Ed_okved->text();
    if (t.size() == 3 || t.size() == 6) {
        Ed_okved->setText(t.left(t.size() - 1) + u'.' + t.right(1));
        Ed_okved->setCursorPosition(Ed_okved->text().size());
    }
}

void TFrmGn::Ed_okvedExit()
{
    // A text of nothing but spaces counts as empty. The rule warns and leaves the field as it is.
    if (StripSpaces(Ed_okved->text()).isEmpty())
        dialogs_.message(kMsgOkvedEmpty);
}

// ---- Key filters --------------------------------------------------------------

QChar TFrmGn::EdN14M1VKeyPress(const QString& text, QChar key) const { return DigitKey(text, key); }
QChar TFrmGn::Ed_innKeyPress(const QString& text, QChar key) const { return InnKey(text, key); }
QChar TFrmGn::EdSredstvKeyPress(const QString& text, QChar key) const { return MoneyKey(text, key); }
QChar TFrmGn::Ed_nameKeyPress(const QString& text, QChar key) const { return NameKey(text, key); }
QChar TFrmGn::CombRnKeyPress(const QString&, QChar key) const { return ListOnlyKey(key); }

QChar TFrmGn::EdNPrikazaKeyPress(const QString&, QChar key) const
{
    // The same test as in EdNPrikazaExit: with item 0 chosen GovernedKey is told false, and
    // leaving the field clears it.
    return GovernedKey(RGrpOcenka->itemIndex() != 0, key);
}

QChar TFrmGn::EdNZaklExpKeyPress(const QString&, QChar key) const
{
    return GovernedKey(RGrpExpertiza->itemIndex() != 0, key);
}

// ---- Leave, change, click and show rules ----------------------------------------

QList<QLineEdit*> TFrmGn::flaggedEdits(const FieldDef& d) const
{
    // A Counts row stands for the whole grid of count edits, another row for the single edit it
    // names. A row without flags or without a control gives an empty list, so the loop in
    // bindKeyFilters passes over it.
    QList<QLineEdit*> edits;
    if (d.kind == FieldKind::Counts) {
        for (const auto& cls : countEdits)
            for (const auto& col : cls)
                edits.append(QList<QLineEdit*>(col.begin(), col.end()));
    } else if (d.flags && d.control) {
        // d.control has to be the object name of a QLineEdit in this window, since findChild
        // answers null for any other name.
        edits.append(findChild<QLineEdit*>(QLatin1String(d.control)));
    }
    return edits;
}

bool TFrmGn::IsFlagged(const QLineEdit* edit) { return edit->palette().color(QPalette::Text) == kFlagged; }

void TFrmGn::ZeroIfEmpty(QLineEdit* edit)
{
    if (edit->text().isEmpty())
        edit->setText(QStringLiteral("0"));
}

// Both after the field's own "0" for an empty text.
void TFrmGn::Ed1denExit() { compareInjuryCounts(true); }
void TFrmGn::Ed1den_DeadExit() { compareInjuryCounts(false); }

// Compares the two counts after either field is left; the flag goes on Ed1den_Dead in both cases.
// Text that is not a number is reported just on leaving Ed1den, and the flag then stays as it was.
void TFrmGn::compareInjuryCounts(bool reportFailure)
{
    const std::optional<int32_t> all = ParseInt32(Ed1den->text());
    const std::optional<int32_t> dead = ParseInt32(Ed1den_Dead->text());
    if (!all || !dead) {
        if (reportFailure) {
            // Quotes the text that failed: with "3" and "x" it is "x". When both fail, the text of
            // Ed1den is quoted.
            const QString bad = all ? Ed1den_Dead->text() : Ed1den->text();
            dialogs_.error(NotANumberMessage(bad));
        }
        return;
    }
    if (!DeadWithinInjured(*all, *dead)) {
        dialogs_.message(kMsgDeadAboveInjured);
        SetFlagged(Ed1den_Dead, true);
    } else {
        SetFlagged(Ed1den_Dead, false);
    }
}

// Gives the amount a decimal part: an empty field becomes "0" and then "0,0", "1500" becomes
// "1500,0", and "12,5" stays.
void TFrmGn::EdSredstvExit()
{
    ZeroIfEmpty(EdSredstv);
    if (!EdSredstv->text().contains(u','))
        EdSredstv->setText(EdSredstv->text() + QStringLiteral(",0"));
}

void TFrmGn::Ed_innExit()
{
    if (!CheckInn(Ed_inn->text())) {
        dialogs_.message(kMsgInnWillFail);
        SetFlagged(Ed_inn, true);
    } else {
        SetFlagged(Ed_inn, false);
    }
}

// The same check as on leaving, but silent: the colour follows each change of the text, while the
// message waits until the field is left.
void TFrmGn::Ed_innChange() { SetFlagged(Ed_inn, !CheckInn(Ed_inn->text())); }

void TFrmGn::RGRpDogExit()
{
    if (RGRpDog->itemIndex() == 0) {
        DTDUR->setEnabled(false);
        // Unticking a ticked box emits toggled, which sets its caption through CBLongKolDExit. The
        // date in DTDUR is disabled but keeps its value.
        CBLongKolD->setChecked(false);
        CBLongKolD->setEnabled(false);
    } else {
        DTDUR->setEnabled(true);
        CBLongKolD->setEnabled(true);
    }
}

void TFrmGn::CBLongKolDExit()
{
    CBLongKolD->setText(CBLongKolD->isChecked() ? QStringLiteral("Продлен") : QStringLiteral("Не продлен"));
}

void TFrmGn::EdNPrikazaExit()
{
    if (RGrpOcenka->itemIndex() == 0)
        EdNPrikaza->clear();
}

void TFrmGn::RGrpExpertizaExit()
{
    if (RGrpExpertiza->itemIndex() == 0)
        EdNZaklExp->clear();
}

std::array<QCheckBox*, 6> TFrmGn::fizMerSubBoxes() const
{
    // CBFizMer_bisnes is not in this list, so the two rules below neither enable nor untick it.
    return {CBFizMer_kompensacia, CBFizMer_GTO,       CBFizMer_ozdorovlenie,
            CBFizMer_inventar,    CBFizMer_ploshadka, CBFizMer_club};
}

void TFrmGn::TabSheet8Show()
{
    // Any item but 0 enables the main box alone; the sub-measure boxes are left to CBFizMerClick.
    if (RGrpUlutshenie->itemIndex() != 0) {
        CBFizMer->setEnabled(true);
        return;
    }
    CBFizMer->setEnabled(false);
    CBFizMer->setChecked(false);
    // Unticking CBFizMer above may run CBFizMerClick, but with item 0 chosen that returns before
    // it reaches the sub-measure boxes. They have to be reset here.
    for (QCheckBox* b : fizMerSubBoxes()) {
        b->setEnabled(false);
        b->setChecked(false);
    }
}

void TFrmGn::CBFizMerClick()
{
    // A tick is taken back unless item 1 is chosen. setChecked(false) emits toggled and enters
    // this rule once more; the nested call stops at the same test with nothing left to change.
    if (RGrpUlutshenie->itemIndex() != 1) {
        CBFizMer->setChecked(false);
        return;
    }
    // The sub-measure boxes can be used just while the main box is ticked, and lose their own
    // ticks when it is cleared.
    for (QCheckBox* b : fizMerSubBoxes()) {
        b->setEnabled(CBFizMer->isChecked());
        if (!CBFizMer->isChecked())
            b->setChecked(false);
    }
}

// ---- Lists --------------------------------------------------------------------

void TFrmGn::BitBtn1Click()
{
    // Row 0 holds the headings, so the entries are one fewer than the rows. At the limit the
    // dialog does not open at all.
    if (StrGridKont->rowCount() - 1 >= kMaxKontRows) {
        dialogs_.message(kMsgTooManyKont);
        return;
    }
    // The dialog gets the grid and the row to work on. The result of exec() is not used, so
    // storing the entry is the dialog's own task.
    TFrmKontakt dlg(*StrGridKont, GridRow::Append(), this);
    dlg.exec();
}

void TFrmGn::BitBtn2Click()
{
    // Row 0 is the heading row and is not offered for editing.
    if (StrGridKont->selectedRow() == 0)
        return;
    TFrmKontakt dlg(*StrGridKont, GridRow::Edit(StrGridKont->selectedRow()), this);
    dlg.exec();
}

void TFrmGn::BitBtn3Click() { deleteSelectedRow(StrGridKont); }

void TFrmGn::BtnAddSotrClick()
{
    // The heading row is left out of the count here too, and a full list is refused before the
    // dialog opens.
    if (StrGridSOT->rowCount() - 1 >= kMaxSotrRows) {
        dialogs_.message(kMsgTooManySotr);
        return;
    }
    TFrmSotr dlg(*StrGridSOT, GridRow::Append(), dialogs_, this);
    dlg.exec();
}

void TFrmGn::BitBtn7Click()
{
    if (StrGridSOT->selectedRow() == 0)
        return;
    TFrmSotr dlg(*StrGridSOT, GridRow::Edit(StrGridSOT->selectedRow()), dialogs_, this);
    dlg.exec();
}

void TFrmGn::BitBtn8Click() { deleteSelectedRow(StrGridSOT); }

// Closes the gap by copying the rows below the selected one up by one, then cuts off the last row.
// With the headings and entries 1 to 4, deleting row 2 copies 3 to 2 and 4 to 3, and four rows
// remain.
void TFrmGn::deleteSelectedRow(StringGrid* grid)
{
    if (grid->rowCount() < 2)
        return;
    const int r = grid->selectedRow();
    // Keeps the heading row from being deleted, and covers a negative index as well.
    if (r < 1)
        return;
    for (int k = r + 1; k < grid->rowCount(); ++k)
        for (int c = 0; c < grid->columnCount(); ++c)
            grid->setCell(c, k - 1, grid->cell(c, k));
    // When the last row is selected the loop above copies nothing, and this cut alone removes it.
    grid->setRows(grid->rowCount() - 1);
}

// Weighs the choice in RGrpSot against the number of people listed. The rule warns without
// changing anything, and a verdict other than the two tested gives no message.
void TFrmGn::TabSheet2Exit()
{
    // Row 0 is the header.
    const StaffVerdict staff = CheckStaff(RGrpSot->itemIndex(), StrGridSOT->rowCount() - 1);
    if (staff == StaffVerdict::NoneListed)
        dialogs_.message(kMsgStaffNoneOnPage);
    else if (staff == StaffVerdict::OnlyOne)
        dialogs_.message(kMsgStaffOnlyOne);
}
