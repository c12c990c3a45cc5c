// The main window's controls, texts and layout. Behaviour lives in TFrmGn.cpp and TFrmGnBinding.cpp.

#include "Gn/TFrmGn.h"

#include "profile/ClassLayout.h"
#include "profile/Districts.h"
#include "widgets/Accessible.h"
#include "widgets/Buttons.h"
#include "widgets/DatePicker.h"
#include "widgets/MeasuredLabel.h"
#include "widgets/RadioGroup.h"
#include "widgets/StringGrid.h"
#include "widgets/WindowFont.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>

namespace {

const QStringList kNoYes{QStringLiteral("Нет"), QStringLiteral("Да")};
constexpr int kNumberWidth = 70;

QString CountLabel(int cls, int column, int row)
{
    const QString label = QLatin1String(kWorkClasses[cls].label);
    const bool total = column == ColTotal;
    switch (row) {
    case 0:
        if (total)
            return label == u"3.4"
                       ? QStringLiteral("Количество рабочих мест, оценённых с классом условий труда 3.4 всего")
                       : QStringLiteral("Количество рабочих мест, оценённых с классом условий труда %1, всего")
                             .arg(label);
        return label == u"2"
                   ? QStringLiteral("Количество рабочих мест, оценённых с классом условий труда 2, за отчетный период")
                   : QStringLiteral("Количество рабочих мест, оценённых с классом условий труда %1 за отчетный период")
                         .arg(label);
    case 1:
        return total || label == u"3.2" || label == u"3.4"
                   ? QStringLiteral("количество работников, занятых на этих рабочих местах,  всего")
                   : QStringLiteral("количество работников, занятых на этих рабочих местах");
    case 2: return QStringLiteral("из них: женщин");
    case 3: return QStringLiteral("лиц в возрасте до 18 лет");
    default: return QStringLiteral("инвалидов");
    }
}

QFrame* Panel(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::StyledPanel);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

QLabel* Label(const QString& text, QWidget* parent, bool wrap = false)
{
    auto* l = new MeasuredLabel(text, parent);
    l->setWordWrap(wrap);
    return l;
}

QLabel* Unit(const QString& text, QWidget* parent, bool bold = false)
{
    auto* l = new MeasuredLabel(text, parent);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

QLineEdit* Edit(const QString& name, QWidget* parent, int maxLength = 0, const QString& hint = {},
                const QString& text = {})
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    if (!hint.isEmpty())
        e->setToolTip(hint);
    return e;
}

QLineEdit* NumberEdit(const QString& name, QWidget* parent, const QString& text = QStringLiteral("0"))
{
    QLineEdit* e = Edit(name, parent, 0, {}, text);
    e->setFixedWidth(kNumberWidth);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QDateEdit* Date(const QString& name, QWidget* parent)
{
    auto* d = new DatePicker(name, parent);
    d->setFixedWidth(110);
    return d;
}

QPushButton* Button(const QString& name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::StrongFocus);  // a click takes the focus, so leave rules run first
    b->setAutoDefault(false);
    PressOnEnter(b);
    return b;
}

QCheckBox* CheckBox(const QString& name, const QString& caption, QWidget* parent)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

// A check box whose long caption wraps: the caption is a label beside an empty box;
// clicking the label clicks the box, and the label greys with the box.
class WrappedCaption : public QObject {
public:
    WrappedCaption(QCheckBox* box, QLabel* label) : QObject(label), box_(box), label_(label)
    {
        label->installEventFilter(this);
        box->installEventFilter(this);
        label->setEnabled(box->isEnabled());
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == box_ && e->type() == QEvent::EnabledChange)
            label_->setEnabled(box_->isEnabled());
        if (watched == label_ && e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && box_->isEnabled()) {
            box_->setFocus(Qt::MouseFocusReason);
            box_->click();
            return true;
        }
        return false;
    }

private:
    QCheckBox* box_;
    QLabel* label_;
};

QWidget* WrappedCheckBox(QCheckBox* box, const QString& caption, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    box->setParent(row);
    box->setText(QString());
    box->setAccessibleName(caption);
    QLabel* label = Label(caption, row, true);
    label->setObjectName(box->objectName() + QStringLiteral("_caption"));
    new WrappedCaption(box, label);
    h->addWidget(box, 0, Qt::AlignTop);
    h->addWidget(label, 1);
    return row;
}

// What a page shows stands in a scroll area filling the page: on a small screen or at
// a large scale the page scrolls instead of squeezing its fields and captions.
// Asks for room to show its page whole; content that does not get it scrolls.
class PageScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QScrollArea::sizeHint(); }
};

QWidget* ScrolledPage(QWidget* sheet)
{
    auto* scroll = new PageScroll(sheet);
    scroll->setObjectName(sheet->objectName() + QStringLiteral("_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop of its own
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setObjectName(sheet->objectName() + QStringLiteral("_content"));
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    auto* l = new QVBoxLayout(sheet);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(scroll);
    return content;
}

QWidget* PageContent(QWidget* sheet)
{
    return sheet->findChild<QWidget*>(sheet->objectName() + QStringLiteral("_content"));
}

// The items of a group in the tab order.
void AddRadios(QList<QWidget*>& order, RadioGroup* g)
{
    for (int i = 0; i < g->count(); ++i)
        order << g->item(i);
}

// The rows of a page's grid, filled top to bottom: a caption in the first column,
// its control over the other two.
struct GridRows {
    QGridLayout* grid;
    int row = 0;

    void wide(QWidget* w) { grid->addWidget(w, row++, 0, 1, 3); }
    void captioned(QLabel* caption, QWidget* w, Qt::Alignment align = {})
    {
        grid->addWidget(CaptionOf(w, caption), row, 0);
        grid->addWidget(w, row++, 1, 1, 2, align);
    }
    // The unit stands beside its field, on the field's line, however many
    // lines the caption takes.
    void number(QLabel* caption, QLineEdit* e, QLabel* unit)
    {
        grid->addWidget(CaptionOf(e, caption), row, 0);
        auto* field = new QHBoxLayout;
        field->addWidget(e);
        if (unit)
            field->addWidget(UnitOf(e, unit));
        field->addStretch(1);
        grid->addLayout(field, row++, 1, 1, 2, Qt::AlignTop);
    }
};

// A grid of rows in a panel of "Состояние ОТ".
GridRows StateRows(QFrame* box)
{
    auto* g = new QGridLayout(box);
    g->setColumnStretch(0, 1);
    g->setVerticalSpacing(4);
    return {g};
}

RadioGroup* YesNo(const char* name, const QString& caption, QWidget* parent)
{
    auto* g = new RadioGroup(QLatin1String(name), caption, kNoYes, 2, parent);
    g->setItemIndex(0);
    return g;
}

}  // namespace

void TFrmGn::buildUi()
{
    setObjectName(QStringLiteral("FrmGn"));
    setWindowTitle(QStringLiteral("КЛЕВЕР. ОРГЛИСТ."));
    setFont(WindowFont());

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 8, 0, 6);
    root->setSpacing(6);
    buildTabs();
    root->addWidget(PCtrl, 1);

    QList<QWidget*> order{PCtrl->tabBar()};  // Tab order of the whole window
    buildEnterprisePage(order);
    buildStaffPage(order);
    buildStatePage(order);
    buildCountPages(order);
    buildSportPage(order);
    root->addLayout(buildButtons(order));

    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    NameControls(this);

    PCtrl->setCurrentIndex(0);
    resize(775, 519);  // grown to what the pages need when first shown (fitScreen)
}

void TFrmGn::buildTabs()
{
    PCtrl = new QTabWidget(this);
    PCtrl->setObjectName(QStringLiteral("PCtrl"));
    PCtrl->setDocumentMode(true);
    PCtrl->tabBar()->setObjectName(QStringLiteral("PCtrl_tabs"));
    PCtrl->tabBar()->setFocusPolicy(Qt::StrongFocus);
    PCtrl->tabBar()->setExpanding(false);
    // All eight captions stand in view whenever the window has room for them.
    PCtrl->setUsesScrollButtons(true);

    struct Page {
        QWidget* TFrmGn::*sheet;
        const char* name;
        const char* caption;
    };
    static const Page pages[] = {
        {&TFrmGn::TabSheet1, "TabSheet1", "Предприятие"},       {&TFrmGn::TabSheet2, "TabSheet2", "Служба ОТ"},
        {&TFrmGn::TabSheet3, "TabSheet3", "Состояние ОТ"},      {&TFrmGn::TabSheet4, "TabSheet4", "класс 1, 2"},
        {&TFrmGn::TabSheet5, "TabSheet5", "класс 3.1, 3.2"},    {&TFrmGn::TabSheet6, "TabSheet6", "класс 3.3, 3.4"},
        {&TFrmGn::TabSheet7, "TabSheet7", "класс 4, обучение"}, {&TFrmGn::TabSheet8, "TabSheet8", "физ. культура"},
    };
    for (const Page& page : pages) {
        QWidget* sheet = this->*page.sheet = new QWidget;
        sheet->setObjectName(QLatin1String(page.name));
        ScrolledPage(sheet);
        PCtrl->addTab(sheet, QString::fromUtf8(page.caption));
    }
}

// The window's own buttons, under the pages.
QLayout* TFrmGn::buildButtons(QList<QWidget*>& order)
{
    struct Command {
        QPushButton* TFrmGn::*button;
        const char* name;
        const char* caption;
    };
    static const Command commands[] = {
        {&TFrmGn::BitBtn4, "BitBtn4", "<< Назад"},      {&TFrmGn::BitBtn5, "BitBtn5", "Далее >>"},
        {&TFrmGn::BtnLoadPr, "BtnLoadPr", "Загрузить"}, {&TFrmGn::BtnSavePr, "BtnSavePr", "Сохранить"},
        {&TFrmGn::BtnClose, "BtnClose", "Закрыть"},     {&TFrmGn::BtnOpenReport, "BtnOpenReport", "Открыть отчёт"},
    };
    for (const Command& c : commands) {
        this->*c.button = Button(QLatin1String(c.name), QString::fromUtf8(c.caption), this);
        (this->*c.button)->setMinimumWidth(85);
    }
    BtnOpenReport->setEnabled(false);  // until a save has written its PDF

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 0);
    bottom->addWidget(BitBtn4);
    bottom->addWidget(BitBtn5);
    bottom->addStretch(1);
    bottom->addWidget(BtnLoadPr);
    bottom->addWidget(BtnSavePr);
    bottom->addWidget(BtnOpenReport);
    bottom->addWidget(BtnClose);
    order << BitBtn5 << BitBtn4 << BtnSavePr << BtnOpenReport << BtnLoadPr << BtnClose;
    return bottom;
}

int TFrmGn::unscrolledWidth() const
{
    int width = qMax(minimumSizeHint().width(), PCtrl->tabBar()->sizeHint().width());
    for (int i = 0; i < PCtrl->count(); ++i)
        width = qMax(width, PageContent(PCtrl->widget(i))->minimumSizeHint().width());
    return width;
}

int TFrmGn::unscrolledHeight(int width) const
{
    // The window's own rows (tabs, buttons, margins) around the tallest page.
    int pageHint = 0, pageHeight = 0;
    for (int i = 0; i < PCtrl->count(); ++i) {
        pageHint = qMax(pageHint, PCtrl->widget(i)->sizeHint().height());
        const QWidget* content = PageContent(PCtrl->widget(i));
        pageHeight = qMax(pageHeight,
                          content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height());
    }
    return sizeHint().height() - pageHint + pageHeight;
}

// "Предприятие": the enterprise's details, its contacts.
void TFrmGn::buildEnterprisePage(QList<QWidget*>& order)
{
    QWidget* p = PageContent(TabSheet1);
    auto* v = new QVBoxLayout(p);
    v->setContentsMargins(8, 8, 8, 8);
    v->addWidget(enterpriseDetails(p));
    v->addWidget(contactsPanel(p));
    v->addStretch(1);

    order << Ed_opf << Ed_inn << Ed_name << Ed_okved << Ed_doljn << Ed_fio << CombRn << Ed_np << Ed_adr << BitBtn1
          << BitBtn2 << BitBtn3 << StrGridKont << Ed_isp_fio << Ed_isp_tlf;
}

void TFrmGn::createEnterpriseEdits(QWidget* box)
{
    struct Text {
        QLineEdit* TFrmGn::*edit;
        const char* name;
        int maxLength;
        const char* hint;
    };
    static const Text texts[] = {
        {&TFrmGn::Ed_opf, "Ed_opf", 10, "Аббревиатура. например ООО или ГБУЗ ВЕТА и т.д."},
        {&TFrmGn::Ed_inn, "Ed_inn", 12, "впишите СВОЙ ИНН!"},
        {&TFrmGn::Ed_name, "Ed_name", 250,
         "Только название предприятия. Без организционно-правовой формы\r\nНапример: Северная трубная компания"},
        {&TFrmGn::Ed_okved, "Ed_okved", 8, ""},
        {&TFrmGn::Ed_doljn, "Ed_doljn", 200, "Должность руководителя БЕЗ указания организации!\r\nНапример: Директор"},
        {&TFrmGn::Ed_fio, "Ed_fio", 100, ""},
        {&TFrmGn::Ed_isp_fio, "Ed_isp_fio", 0, ""},
        {&TFrmGn::Ed_isp_tlf, "Ed_isp_tlf", 0, ""},
        {&TFrmGn::Ed_np, "Ed_np", 200, ""},
        {&TFrmGn::Ed_adr, "Ed_adr", 200,
         "ПОЧТОВЫЙ ИНДЕКС, Улица, строение(корпус), номер дома, номер квартиры(при наличии)\r\nНапример: 000000, ул. Лесная, д. 1"},
    };
    for (const Text& t : texts)
        this->*t.edit = Edit(QLatin1String(t.name), box, t.maxLength, QString::fromUtf8(t.hint));
    Ed_okved->setReadOnly(true);
    Ed_isp_fio->setFixedWidth(260);
    Ed_isp_tlf->setFixedWidth(150);
    CombRn = new QComboBox(box);
    CombRn->setObjectName(QStringLiteral("CombRn"));
    CombRn->addItems(Districts());
    CombRn->setCurrentIndex(0);
    CombRn->setMaxVisibleItems(Districts().size());
}

QFrame* TFrmGn::enterpriseDetails(QWidget* p)
{
    QFrame* box = Panel(p);
    createEnterpriseEdits(box);
    auto* g = new QGridLayout(box);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setVerticalSpacing(5);

    int r = 0;
    g->addWidget(CaptionOf(Ed_opf, Label(QStringLiteral("Организационно-правовая форма"), box)), r, 0);
    g->addWidget(Ed_opf, r, 1);
    g->addWidget(CaptionOf(Ed_inn, Label(QStringLiteral("ИНН *"), box)), r, 2);
    g->addWidget(Ed_inn, r, 3);
    auto line = [&](const QString& label, QWidget* w) {
        ++r;
        g->addWidget(CaptionOf(w, Label(label, box)), r, 0);
        g->addWidget(w, r, 1, 1, 3);
    };
    line(QStringLiteral("Название *"), Ed_name);
    line(QStringLiteral("ОКВЭД2 *"), Ed_okved);
    line(QStringLiteral("Должность руководителя *"), Ed_doljn);
    line(QStringLiteral("ФИО руководителя *"), Ed_fio);
    {
        ++r;
        auto* h = new QHBoxLayout;
        h->addWidget(Ed_isp_fio);
        h->addSpacing(8);
        h->addWidget(CaptionOf(Ed_isp_tlf, Label(QStringLiteral("телефон "), box)));
        h->addWidget(Ed_isp_tlf);
        h->addStretch(1);
        g->addWidget(CaptionOf(Ed_isp_fio, Label(QStringLiteral("Исполнитель (ФИО)"), box)), r, 0);
        g->addLayout(h, r, 1, 1, 3);
    }
    line(QStringLiteral("Район *"), CombRn);
    line(QStringLiteral("Населенный пункт"), Ed_np);
    line(QStringLiteral("Адрес"), Ed_adr);
    return box;
}

QFrame* TFrmGn::contactsPanel(QWidget* p)
{
    QFrame* kont = Panel(p);
    auto* h = new QHBoxLayout(kont);
    auto* left = new QVBoxLayout;
    QLabel* kontCaption = Label(QStringLiteral("Контактная информация *"), kont);
    left->addWidget(kontCaption);
    BitBtn1 = Button(QStringLiteral("BitBtn1"), QStringLiteral("Добавить"), kont);
    BitBtn2 = Button(QStringLiteral("BitBtn2"), QStringLiteral("Редактировать"), kont);
    BitBtn3 = Button(QStringLiteral("BitBtn3"), QStringLiteral("Удалить"), kont);
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3}) {
        b->setFixedWidth(110);
        left->addWidget(b);
    }
    left->addStretch(1);
    h->addLayout(left);
    StrGridKont = new StringGrid(QStringLiteral("StrGridKont"), {195, 324}, 16, kont);
    StrGridKont->setFrameShape(QFrame::NoFrame);
    StrGridKont->setFixedSize(195 + 324 + 20, 112);
    CaptionOf(StrGridKont, kontCaption);
    h->addWidget(StrGridKont);
    h->addStretch(1);
    return kont;
}

// "Служба ОТ".
void TFrmGn::buildStaffPage(QList<QWidget*>& order)
{
    QWidget* p = PageContent(TabSheet2);
    auto* v = new QVBoxLayout(p);
    v->setContentsMargins(8, 8, 8, 8);
    auto* top = new QHBoxLayout;
    RGrpSot = new RadioGroup(QStringLiteral("RGrpSot"), QStringLiteral("Наличие службы охраны труда "), kNoYes, 2, p);
    RGrpSot->setItemIndex(0);
    RGrpSot->setFixedWidth(330);
    top->addWidget(RGrpSot, 0, Qt::AlignTop);
    lbl_1 = Label(
        QStringLiteral(
            "Внимание! Служба ОТ в организации создается в соответствии с постановлением Минтруда РФ от 08.02.2000 г. № 14 и состоит не менее, чем из 2 человек.\r\n"),
        p, true);
    lbl_1->setObjectName(QStringLiteral("lbl_1"));
    top->addWidget(lbl_1, 1);
    v->addLayout(top);
    QLabel* sotCaption = Label(QStringLiteral("Работники службы охраны труда:"), p);
    v->addWidget(sotCaption);
    // The certificate columns widen to their headers; the issuer takes the rest.
    StrGridSOT = new StringGrid(QStringLiteral("StrGridSOT"), {180, 150, 82, 81, 200}, 26, p);
    CaptionOf(StrGridSOT, sotCaption);
    StrGridSOT->setColumnSizing(true);
    StrGridSOT->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(StrGridSOT, 1);
    auto* buttons = new QHBoxLayout;
    BtnAddSotr = Button(QStringLiteral("BtnAddSotr"), QStringLiteral("Добавить"), p);
    BitBtn7 = Button(QStringLiteral("BitBtn7"), QStringLiteral("Редактировать"), p);
    BitBtn8 = Button(QStringLiteral("BitBtn8"), QStringLiteral("Удалить"), p);
    for (QPushButton* b : {BtnAddSotr, BitBtn7, BitBtn8}) {
        b->setFixedWidth(110);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    v->addLayout(buttons);

    AddRadios(order, RGrpSot);
    order << StrGridSOT << BtnAddSotr << BitBtn7 << BitBtn8;
}

// "Состояние ОТ": the period's figures at the left, the measures taken at the right.
void TFrmGn::buildStatePage(QList<QWidget*>& order)
{
    QWidget* p = PageContent(TabSheet3);
    auto* h = new QHBoxLayout(p);
    h->setContentsMargins(8, 8, 8, 8);
    QFrame* leftBox = Panel(p);
    QFrame* rightBox = Panel(p);
    h->addWidget(leftBox, 1);
    h->addWidget(rightBox, 1);
    buildStateFigures(leftBox);
    buildStateMeasures(rightBox);

    order << EdYear;
    AddRadios(order, RGrpPeriod);
    order << Edsrsp << Ed1den << Ed1den_Dead << Eddney << EdSredstv << CBLongKolD;
    for (RadioGroup* g : {RGrpUlutshenie, RGrpAttRuk, RGrpKomissia, RGrpKabOT, RGrpOcenka})
        AddRadios(order, g);
    order << DTPrikaza << EdNPrikaza;
    AddRadios(order, RGrpExpertiza);
    order << EdNZaklExp << DTZaklExp << DTDUR;
    AddRadios(order, RGRpDog);
}

void TFrmGn::buildStateFigures(QFrame* box)
{
    GridRows rows = StateRows(box);
    EdYear = NumberEdit(QStringLiteral("EdYear"), box, QStringLiteral("2014"));
    EdYear->setMaxLength(4);
    rows.number(Label(QStringLiteral("Год отчета "), box, true), EdYear, nullptr);
    RGrpPeriod = new RadioGroup(QStringLiteral("RGrpPeriod"), QStringLiteral("Период "), PeriodItems(), 1, box);
    RGrpPeriod->setItemIndex(0);
    rows.wide(RGrpPeriod);

    struct Count {
        QLineEdit* TFrmGn::*edit;
        const char* name;
        const char* caption;
        const char* unit;
    };
    static const Count counts[] = {
        {&TFrmGn::Edsrsp, "Edsrsp", "Среднесписочная численность работающих   ", "чел."},
        {&TFrmGn::Ed1den, "Ed1den",
         "Численность пострадавших с утратой трудоспособности на 1 рабочий день и более и со смертельным исходом",
         "чел."},
        {&TFrmGn::Ed1den_Dead, "Ed1den_Dead", "из них со смертельным исходом", "чел."},
        {&TFrmGn::Eddney, "Eddney",
         "Число человеко-дней нетрудоспособности у пострадавших с утратой трудоспособности на 1 рабочий день и более",
         "дней"},
    };
    for (const Count& c : counts) {
        QLineEdit* e = this->*c.edit = NumberEdit(QLatin1String(c.name), box);
        QLabel* unit = Unit(QString::fromUtf8(c.unit), box);
        rows.number(Label(QString::fromUtf8(c.caption), box, true), e, unit);
    }
    EdSredstv = NumberEdit(QStringLiteral("EdSredstv"), box, QStringLiteral("0,0"));
    EdSredstv->setToolTip(QStringLiteral(
        "ВНИМАНИЕ!!! \r\nЗначение в ТЫСЯЧАХ РУБЛЕЙ!\r\nСууму в рублях нужно разделить на 1000\r\nНапример:  Если затрачено 15 600 рублей, \r\nуказываем значение: 15,6\r\n\r\n"));
    QLabel* thousands = Unit(QStringLiteral("тыс. руб"), box, true);
    rows.number(Label(QStringLiteral("Израсходовано средств на мероприятия по охране труда"), box, true), EdSredstv,
                thousands);

    RGRpDog = YesNo("RGRpDog", QStringLiteral("Заключён коллективный договор"), box);
    rows.wide(RGRpDog);
    DTDUR = Date(QStringLiteral("DTDUR"), box);
    DTDUR->setDate(QDate(2018, 11, 27));
    // Unwrapped: wrapping would leave its ")" alone on a line.
    rows.captioned(Label(QStringLiteral("Дата уведомительной регистрации (дата )"), box), DTDUR);
    CBLongKolD = CheckBox(QStringLiteral("CBLongKolD"), QStringLiteral("не продлен"), box);
    rows.captioned(Label(QStringLiteral("Коллективный договор продлен"), box, true), CBLongKolD);
    rows.grid->setRowStretch(rows.row, 1);
}

void TFrmGn::buildStateMeasures(QFrame* box)
{
    GridRows rows = StateRows(box);
    struct Question {
        RadioGroup* TFrmGn::*group;
        const char* name;
        const char* caption;
    };
    static const Question questions[] = {
        {&TFrmGn::RGrpUlutshenie, "RGrpUlutshenie", "предусмотрены мероприятия по улучшению условий и охраны труда"},
        {&TFrmGn::RGrpAttRuk, "RGrpAttRuk", "руководство аттестовано по вопросам охраны труда"},
        {&TFrmGn::RGrpKomissia, "RGrpKomissia", "создана комиссия (комитет) по охране труда"},
        {&TFrmGn::RGrpKabOT, "RGrpKabOT", "действует кабинет по охране труда"},
        {&TFrmGn::RGrpOcenka, "RGrpOcenka", "Завершена специальная оценка условий труда:"},
    };
    for (const Question& q : questions)
        rows.wide(this->*q.group = YesNo(q.name, QString::fromUtf8(q.caption), box));

    DTPrikaza = Date(QStringLiteral("DTPrikaza"), box);
    rows.captioned(
        Label(QStringLiteral("дата отчета (приказа) о завершении специальной оценки условий труда"), box, true),
        DTPrikaza, Qt::AlignTop);
    EdNPrikaza = Edit(QStringLiteral("EdNPrikaza"), box);
    EdNPrikaza->setFixedWidth(110);
    LblNPrikaza = Label(QStringLiteral("№ приказа о завершении специальной оценки"), box, true);
    LblNPrikaza->setObjectName(QStringLiteral("LblNPrikaza"));
    rows.captioned(LblNPrikaza, EdNPrikaza, Qt::AlignTop);
    for (QWidget* w : {static_cast<QWidget*>(EdNPrikaza), static_cast<QWidget*>(LblNPrikaza)}) {
        w->setEnabled(false);
        w->setVisible(false);
    }
    RGrpExpertiza = YesNo(
        "RGrpExpertiza",
        QStringLiteral("проведена государственная экспертиза качества проведения специальной оцени условий труда"),
        box);
    rows.wide(RGrpExpertiza);
    EdNZaklExp = Edit(QStringLiteral("EdNZaklExp"), box);
    EdNZaklExp->setFixedWidth(110);
    rows.captioned(Label(QStringLiteral("№ заключения"), box), EdNZaklExp, Qt::AlignTop);
    DTZaklExp = Date(QStringLiteral("DTZaklExp"), box);
    rows.captioned(Label(QStringLiteral("дата заключения"), box), DTZaklExp, Qt::AlignTop);
    rows.grid->setRowStretch(rows.row, 1);
}

// Workplace counts: two blocks a page (one on the last), columns "ВСЕГО" and
// "В ОТЧЕТНОМ ПЕРИОДЕ", laid out and named from the class table.
void TFrmGn::buildCountPages(QList<QWidget*>& order)
{
    const std::array<QWidget*, 4> pages{TabSheet4, TabSheet5, TabSheet6, TabSheet7};
    for (int pg = 0; pg < int(pages.size()); ++pg) {
        QWidget* p = PageContent(pages[pg]);
        auto* v = new QVBoxLayout(p);
        v->setContentsMargins(8, 6, 8, 8);
        v->setSpacing(6);
        auto* heads = new QHBoxLayout;
        for (const char* text : {"ВСЕГО", "В ОТЧЕТНОМ ПЕРИОДЕ"}) {
            QLabel* l = Label(QString::fromUtf8(text), p);
            QFont f = l->font();
            f.setBold(true);
            f.setItalic(true);
            l->setFont(f);
            l->setAlignment(Qt::AlignCenter);
            heads->addWidget(l, 1);
        }
        v->addLayout(heads);
        QList<QWidget*> columns[2];
        for (int cls = 0; cls < kClassCount; ++cls) {
            if (kWorkClasses[cls].page != pg)
                continue;
            QFrame* block = Panel(p);
            auto* g = new QGridLayout(block);
            g->setVerticalSpacing(3);
            g->setHorizontalSpacing(6);
            g->setColumnStretch(0, 1);
            g->setColumnStretch(4, 1);
            g->setColumnMinimumWidth(3, 12);
            for (int row = 0; row < kCountRows; ++row) {
                for (int col : {ColTotal, ColInPeriod}) {
                    QLineEdit* e = NumberEdit(CountEditName(cls, col, row), block);
                    countEdits[cls][col][row] = e;
                    const int x = col == ColTotal ? 0 : 4;
                    // The same captions stand in both columns of every class.
                    e->setAccessibleDescription(
                        QStringLiteral("Класс условий труда %1, %2.")
                            .arg(QLatin1String(kWorkClasses[cls].label),
                                 col == ColTotal ? QStringLiteral("всего") : QStringLiteral("в отчетном периоде")));
                    g->addWidget(CaptionOf(e, Label(CountLabel(cls, col, row), block, true)), row, x);
                    g->addWidget(e, row, x + 1, Qt::AlignVCenter);
                    g->addWidget(UnitOf(e, Unit(row == 0 ? QStringLiteral("мест") : QStringLiteral("чел."), block)),
                                 row, x + 2);
                    columns[col] << e;
                }
            }
            v->addWidget(block);
        }
        order << columns[ColTotal] << columns[ColInPeriod];
        // Training stands on the last page, after class 4.
        if (pg == int(pages.size()) - 1) {
            QFrame* educ = Panel(p);
            auto* h = new QHBoxLayout(educ);
            EdEduc = NumberEdit(QStringLiteral("EdEduc"), educ);
            h->addWidget(
                CaptionOf(
                    EdEduc,
                    Label(
                        QStringLiteral(
                            "Количество обученных по вопросам охраны труда, в том числе в аккредитованных организациях, оказывающих услугу по обучению работодателей и работников вопросам охраны труда"),
                        educ, true)),
                1);
            h->addWidget(EdEduc);
            h->addWidget(UnitOf(EdEduc, Unit(QStringLiteral("чел."), educ)));
            v->addWidget(educ);
            order << EdEduc;
        }
        v->addStretch(1);
    }
}

// "физ. культура".
void TFrmGn::buildSportPage(QList<QWidget*>& order)
{
    QWidget* p = PageContent(TabSheet8);
    auto* v = new QVBoxLayout(p);
    v->setContentsMargins(8, 8, 8, 8);
    QLabel* head = Label(
        QStringLiteral(
            "о реализации работодателями мероприятий, направленных на развитие физической культуры и спорта в трудовых коллективах"),
        p, true);
    QFont f = head->font();
    f.setBold(true);
    head->setFont(f);
    head->setAlignment(Qt::AlignCenter);
    v->addWidget(head);
    QFrame* panel = Panel(p);
    auto* pv = new QVBoxLayout(panel);
    pv->setSpacing(6);
    CBFizMer = CheckBox(QStringLiteral("CBFizMer"),
                        QStringLiteral("Включены мероприятия, направленные на развитие физ. культуры и спорта"), panel);
    pv->addWidget(CBFizMer);
    auto sub = [&](QCheckBox*& box, const char* name, const QString& caption, bool wrap) {
        box = CheckBox(QLatin1String(name), caption, panel);
        box->setEnabled(false);
        auto* h = new QHBoxLayout;
        h->addSpacing(24);
        if (wrap)
            h->addWidget(WrappedCheckBox(box, caption, panel), 1);
        else
            h->addWidget(box, 1);
        pv->addLayout(h);
    };
    sub(CBFizMer_kompensacia, "CBFizMer_kompensacia",
        QStringLiteral("компенсация работникам оплаты занятий спортом в клубах и секциях"), false);
    sub(CBFizMer_GTO, "CBFizMer_GTO",
        QStringLiteral(
            "организация и проведение физкульт. и спорт меропр, в том числе ГТО, вкл. оплату труда методистов и тренеров, привлекаемых к выполнению указанных мероприятий"),
        true);
    sub(CBFizMer_ozdorovlenie, "CBFizMer_ozdorovlenie",
        QStringLiteral("организация и проведение физкультурно-оздоровительных мероприятий"), false);
    sub(CBFizMer_inventar, "CBFizMer_inventar",
        QStringLiteral("приобретение, содержание и обновление спортивного инвентаря"), false);
    sub(CBFizMer_ploshadka, "CBFizMer_ploshadka",
        QStringLiteral("устройство новых и (или) реконструкция имеющихся помещений и площадок для занятий спортом"),
        false);
    sub(CBFizMer_club, "CBFizMer_club",
        QStringLiteral(
            "создание и развитие физкультурно-спортивных клубов, организованных в целях массового привлечения граждан к занятиям физической культурой и спортом по месту работы"),
        true);
    pv->addSpacing(6);
    CBFizMer_bisnes = CheckBox(QStringLiteral("CBFizMer_bisnes"),
                               QStringLiteral("Предприятие относится к среднему или крупному бизнесу"), panel);
    pv->addWidget(CBFizMer_bisnes);
    v->addWidget(panel);
    v->addStretch(1);

    order << CBFizMer_ozdorovlenie << CBFizMer_ploshadka << CBFizMer_bisnes << CBFizMer << CBFizMer_inventar
          << CBFizMer_club << CBFizMer_kompensacia << CBFizMer_GTO;
}
