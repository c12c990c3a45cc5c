// The main window's controls, texts and layout. Behaviour lives in TFrmGn.cpp and TFrmGnBinding.cpp.

#include "TFrmGn.h"

#include "Accessible.h"
#include "Buttons.h"
#include "ClassLayout.h"
#include "DatePicker.h"
#include "Districts.h"
#include "RadioGroup.h"
#include "StringGrid.h"
#include "WindowFont.h"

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
                       : QStringLiteral("Количество рабочих мест, оценённых с классом условий труда %1, всего").arg(label);
        return label == u"2"
                   ? QStringLiteral("Количество рабочих мест, оценённых с классом условий труда 2, за отчетный период")
                   : QStringLiteral("Количество рабочих мест, оценённых с классом условий труда %1 за отчетный период").arg(label);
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
    auto* l = new QLabel(text, parent);
    l->setWordWrap(wrap);
    return l;
}

QLabel* Unit(const QString& text, QWidget* parent, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

QLineEdit* Edit(const QString& name, QWidget* parent, int maxLength = 0,
                const QString& hint = {}, const QString& text = {})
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
        if (watched == label_ && e->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && box_->isEnabled()) {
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
    QSize sizeHint() const override
    {
        return widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
    }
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

}  // namespace

void TFrmGn::buildUi()
{
    setObjectName(QStringLiteral("FrmGn"));
    setWindowTitle(QStringLiteral("КЛЕВЕР. ОРГЛИСТ."));
    setFont(WindowFont());

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 8, 0, 6);
    root->setSpacing(6);

    PCtrl = new QTabWidget(this);
    PCtrl->setObjectName(QStringLiteral("PCtrl"));
    PCtrl->setDocumentMode(true);
    PCtrl->tabBar()->setObjectName(QStringLiteral("PCtrl_tabs"));
    PCtrl->tabBar()->setFocusPolicy(Qt::StrongFocus);
    PCtrl->tabBar()->setExpanding(false);
    // All eight captions stand in view whenever the window has room for them.
    PCtrl->setUsesScrollButtons(true);
    root->addWidget(PCtrl, 1);

    auto page = [this](QWidget*& sheet, const char* name, const QString& caption) {
        sheet = new QWidget;
        sheet->setObjectName(QLatin1String(name));
        ScrolledPage(sheet);
        PCtrl->addTab(sheet, caption);
        return sheet;
    };
    page(TabSheet1, "TabSheet1", QStringLiteral("Предприятие"));
    page(TabSheet2, "TabSheet2", QStringLiteral("Служба ОТ"));
    page(TabSheet3, "TabSheet3", QStringLiteral("Состояние ОТ"));
    page(TabSheet4, "TabSheet4", QStringLiteral("класс 1, 2"));
    page(TabSheet5, "TabSheet5", QStringLiteral("класс 3.1, 3.2"));
    page(TabSheet6, "TabSheet6", QStringLiteral("класс 3.3, 3.4"));
    page(TabSheet7, "TabSheet7", QStringLiteral("класс 4, обучение"));
    page(TabSheet8, "TabSheet8", QStringLiteral("физ. культура"));

    QList<QWidget*> order{PCtrl->tabBar()};  // Tab order of the whole window

    buildEnterprisePage(order);

    buildStaffPage(order);

    buildStatePage(order);

    buildCountPages(order);

    buildSportPage(order);

    // The window's own buttons.
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 0);
    BitBtn4 = Button(QStringLiteral("BitBtn4"), QStringLiteral("<< Назад"), this);
    BitBtn5 = Button(QStringLiteral("BitBtn5"), QStringLiteral("Далее >>"), this);
    BtnLoadPr = Button(QStringLiteral("BtnLoadPr"), QStringLiteral("Загрузить"), this);
    BtnSavePr = Button(QStringLiteral("BtnSavePr"), QStringLiteral("Сохранить"), this);
    BtnClose = Button(QStringLiteral("BtnClose"), QStringLiteral("Закрыть"), this);
    BtnOpenReport = Button(QStringLiteral("BtnOpenReport"), QStringLiteral("Открыть отчёт"), this);
    BtnOpenReport->setEnabled(false);  // until a save has written its PDF
    for (QPushButton* b : {BitBtn4, BitBtn5, BtnLoadPr, BtnSavePr, BtnOpenReport, BtnClose})
        b->setMinimumWidth(85);
    bottom->addWidget(BitBtn4);
    bottom->addWidget(BitBtn5);
    bottom->addStretch(1);
    bottom->addWidget(BtnLoadPr);
    bottom->addWidget(BtnSavePr);
    bottom->addWidget(BtnOpenReport);
    bottom->addWidget(BtnClose);
    root->addLayout(bottom);
    order << BitBtn5 << BitBtn4 << BtnSavePr << BtnOpenReport << BtnLoadPr << BtnClose;

    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    NameControls(this);

    PCtrl->setCurrentIndex(0);
    resize(775, 519);  // grown to what the pages need when first shown (fitScreen)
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
        pageHeight = qMax(pageHeight, content->hasHeightForWidth() ? content->heightForWidth(width)
                                                                   : content->sizeHint().height());
    }
    return sizeHint().height() - pageHint + pageHeight;
}

// "Предприятие".
void TFrmGn::buildEnterprisePage(QList<QWidget*>& order)
{
    QWidget* p = PageContent(TabSheet1);
    auto* v = new QVBoxLayout(p);
    v->setContentsMargins(8, 8, 8, 8);
    QFrame* box = Panel(p);
    auto* g = new QGridLayout(box);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setVerticalSpacing(5);

    Ed_opf = Edit(QStringLiteral("Ed_opf"), box, 10, QStringLiteral("Аббревиатура. например ООО или ГБУЗ ВЕТА и т.д."));
    Ed_inn = Edit(QStringLiteral("Ed_inn"), box, 12, QStringLiteral("впишите СВОЙ ИНН!"));
    Ed_name = Edit(QStringLiteral("Ed_name"), box, 250,
                   QStringLiteral("Только название предприятия. Без организционно-правовой формы\r\nНапример: Северная трубная компания"));
    Ed_okved = Edit(QStringLiteral("Ed_okved"), box, 8);
    Ed_okved->setReadOnly(true);
    Ed_doljn = Edit(QStringLiteral("Ed_doljn"), box, 200,
                    QStringLiteral("Должность руководителя БЕЗ указания организации!\r\nНапример: Директор"));
    Ed_fio = Edit(QStringLiteral("Ed_fio"), box, 100);
    Ed_isp_fio = Edit(QStringLiteral("Ed_isp_fio"), box);
    Ed_isp_fio->setFixedWidth(260);
    Ed_isp_tlf = Edit(QStringLiteral("Ed_isp_tlf"), box);
    Ed_isp_tlf->setFixedWidth(150);
    CombRn = new QComboBox(box);
    CombRn->setObjectName(QStringLiteral("CombRn"));
    CombRn->addItems(Districts());
    CombRn->setCurrentIndex(0);
    CombRn->setMaxVisibleItems(Districts().size());
    Ed_np = Edit(QStringLiteral("Ed_np"), box, 200);
    Ed_adr = Edit(QStringLiteral("Ed_adr"), box, 200,
                  QStringLiteral("ПОЧТОВЫЙ ИНДЕКС, Улица, строение(корпус), номер дома, номер квартиры(при наличии)\r\nНапример: 000000, ул. Лесная, д. 1"));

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
    v->addWidget(box);

    QFrame* kont = Panel(p);
    auto* h = new QHBoxLayout(kont);
    auto* left = new QVBoxLayout;
    QLabel* kontCaption = nullptr;
    left->addWidget(kontCaption = Label(QStringLiteral("Контактная информация *"), kont));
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
    v->addWidget(kont);
    v->addStretch(1);

    order << Ed_opf << Ed_inn << Ed_name << Ed_okved << Ed_doljn << Ed_fio << CombRn << Ed_np
          << Ed_adr << BitBtn1 << BitBtn2 << BitBtn3 << StrGridKont << Ed_isp_fio << Ed_isp_tlf;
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
    lbl_1 = Label(QStringLiteral("Внимание! Служба ОТ в организации создается в соответствии с постановлением Минтруда РФ от 08.02.2000 г. № 14 и состоит не менее, чем из 2 человек.\r\n"), p, true);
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

// "Состояние ОТ": left half, right half.
void TFrmGn::buildStatePage(QList<QWidget*>& order)
{
    QWidget* p = PageContent(TabSheet3);
    auto* h = new QHBoxLayout(p);
    h->setContentsMargins(8, 8, 8, 8);
    QFrame* leftBox = Panel(p);
    QFrame* rightBox = Panel(p);
    h->addWidget(leftBox, 1);
    h->addWidget(rightBox, 1);
    auto* lg = new QGridLayout(leftBox);
    auto* rg = new QGridLayout(rightBox);
    for (QGridLayout* g : {lg, rg}) {
        g->setColumnStretch(0, 1);
        g->setVerticalSpacing(4);
    }
    int lr = 0, rr = 0;
    // The unit stands beside its field, on the field's line, however many
    // lines the label takes.
    auto numberRow = [&](const QString& label, QLineEdit* e, QLabel* unit) {
        lg->addWidget(CaptionOf(e, Label(label, leftBox, true)), lr, 0);
        auto* field = new QHBoxLayout;
        field->addWidget(e);
        if (unit)
            field->addWidget(UnitOf(e, unit));
        field->addStretch(1);
        lg->addLayout(field, lr, 1, 1, 2, Qt::AlignTop);
        ++lr;
    };
    auto wide = [](QGridLayout* g, int& row, QWidget* w) { g->addWidget(w, row++, 0, 1, 3); };

    EdYear = NumberEdit(QStringLiteral("EdYear"), leftBox, QStringLiteral("2014"));
    EdYear->setMaxLength(4);
    numberRow(QStringLiteral("Год отчета "), EdYear, nullptr);
    RGrpPeriod = new RadioGroup(QStringLiteral("RGrpPeriod"), QStringLiteral("Период "), PeriodItems(), 1, leftBox);
    RGrpPeriod->setItemIndex(0);
    wide(lg, lr, RGrpPeriod);
    Edsrsp = NumberEdit(QStringLiteral("Edsrsp"), leftBox);
    numberRow(QStringLiteral("Среднесписочная численность работающих   "), Edsrsp, Unit(QStringLiteral("чел."), leftBox));
    Ed1den = NumberEdit(QStringLiteral("Ed1den"), leftBox);
    numberRow(QStringLiteral("Численность пострадавших с утратой трудоспособности на 1 рабочий день и более и со смертельным исходом"),
              Ed1den, Unit(QStringLiteral("чел."), leftBox));
    Ed1den_Dead = NumberEdit(QStringLiteral("Ed1den_Dead"), leftBox);
    numberRow(QStringLiteral("из них со смертельным исходом"), Ed1den_Dead, Unit(QStringLiteral("чел."), leftBox));
    Eddney = NumberEdit(QStringLiteral("Eddney"), leftBox);
    numberRow(QStringLiteral("Число человеко-дней нетрудоспособности у пострадавших с утратой трудоспособности на 1 рабочий день и более"),
              Eddney, Unit(QStringLiteral("дней"), leftBox));
    EdSredstv = NumberEdit(QStringLiteral("EdSredstv"), leftBox, QStringLiteral("0,0"));
    EdSredstv->setToolTip(QStringLiteral("ВНИМАНИЕ!!! \r\nЗначение в ТЫСЯЧАХ РУБЛЕЙ!\r\nСууму в рублях нужно разделить на 1000\r\nНапример:  Если затрачено 15 600 рублей, \r\nуказываем значение: 15,6\r\n\r\n"));
    numberRow(QStringLiteral("Израсходовано средств на мероприятия по охране труда"), EdSredstv,
              Unit(QStringLiteral("тыс. руб"), leftBox, true));
    RGRpDog = new RadioGroup(QStringLiteral("RGRpDog"), QStringLiteral("Заключён коллективный договор"), kNoYes, 2, leftBox);
    RGRpDog->setItemIndex(0);
    wide(lg, lr, RGRpDog);
    DTDUR = Date(QStringLiteral("DTDUR"), leftBox);
    DTDUR->setDate(QDate(2018, 11, 27));
    // Unwrapped: wrapping would leave its ")" alone on a line.
    lg->addWidget(CaptionOf(DTDUR, Label(QStringLiteral("Дата уведомительной регистрации (дата )"), leftBox)), lr, 0);
    lg->addWidget(DTDUR, lr++, 1, 1, 2);
    CBLongKolD = CheckBox(QStringLiteral("CBLongKolD"), QStringLiteral("не продлен"), leftBox);
    lg->addWidget(CaptionOf(CBLongKolD, Label(QStringLiteral("Коллективный договор продлен"), leftBox, true)), lr, 0);
    lg->addWidget(CBLongKolD, lr++, 1, 1, 2);
    lg->setRowStretch(lr, 1);

    auto yesNo = [&](const char* name, const QString& caption) {
        auto* g = new RadioGroup(QLatin1String(name), caption, kNoYes, 2, rightBox);
        g->setItemIndex(0);
        wide(rg, rr, g);
        return g;
    };
    auto rightRow = [&](QLabel* label, QWidget* w) {
        rg->addWidget(CaptionOf(w, label), rr, 0);
        rg->addWidget(w, rr++, 1, 1, 2, Qt::AlignTop);
    };
    RGrpUlutshenie = yesNo("RGrpUlutshenie", QStringLiteral("предусмотрены мероприятия по улучшению условий и охраны труда"));
    RGrpAttRuk = yesNo("RGrpAttRuk", QStringLiteral("руководство аттестовано по вопросам охраны труда"));
    RGrpKomissia = yesNo("RGrpKomissia", QStringLiteral("создана комиссия (комитет) по охране труда"));
    RGrpKabOT = yesNo("RGrpKabOT", QStringLiteral("действует кабинет по охране труда"));
    RGrpOcenka = yesNo("RGrpOcenka", QStringLiteral("Завершена специальная оценка условий труда:"));
    DTPrikaza = Date(QStringLiteral("DTPrikaza"), rightBox);
    rightRow(Label(QStringLiteral("дата отчета (приказа) о завершении специальной оценки условий труда"), rightBox, true), DTPrikaza);
    EdNPrikaza = Edit(QStringLiteral("EdNPrikaza"), rightBox);
    EdNPrikaza->setFixedWidth(110);
    LblNPrikaza = Label(QStringLiteral("№ приказа о завершении специальной оценки"), rightBox, true);
    LblNPrikaza->setObjectName(QStringLiteral("LblNPrikaza"));
    rightRow(LblNPrikaza, EdNPrikaza);
    for (QWidget* w : {static_cast<QWidget*>(EdNPrikaza), static_cast<QWidget*>(LblNPrikaza)}) {
        w->setEnabled(false);
        w->setVisible(false);
    }
    RGrpExpertiza = yesNo("RGrpExpertiza", QStringLiteral("проведена государственная экспертиза качества проведения специальной оцени условий труда"));
    EdNZaklExp = Edit(QStringLiteral("EdNZaklExp"), rightBox);
    EdNZaklExp->setFixedWidth(110);
    rightRow(Label(QStringLiteral("№ заключения"), rightBox), EdNZaklExp);
    DTZaklExp = Date(QStringLiteral("DTZaklExp"), rightBox);
    rightRow(Label(QStringLiteral("дата заключения"), rightBox), DTZaklExp);
    rg->setRowStretch(rr, 1);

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
                    e->setAccessibleDescription(QStringLiteral("Класс условий труда %1, %2.")
                                                    .arg(QLatin1String(kWorkClasses[cls].label),
                                                         col == ColTotal ? QStringLiteral("всего")
                                                                         : QStringLiteral("в отчетном периоде")));
                    g->addWidget(CaptionOf(e, Label(CountLabel(cls, col, row), block, true)), row, x);
                    g->addWidget(e, row, x + 1, Qt::AlignVCenter);
                    g->addWidget(UnitOf(e, Unit(row == 0 ? QStringLiteral("мест") : QStringLiteral("чел."), block)), row, x + 2);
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
            h->addWidget(CaptionOf(EdEduc, Label(QStringLiteral("Количество обученных по вопросам охраны труда, в том числе в аккредитованных организациях, оказывающих услугу по обучению работодателей и работников вопросам охраны труда"), educ, true)), 1);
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
    QLabel* head = Label(QStringLiteral("о реализации работодателями мероприятий, направленных на развитие физической культуры и спорта в трудовых коллективах"), p, true);
    QFont f = head->font();
    f.setBold(true);
    head->setFont(f);
    head->setAlignment(Qt::AlignCenter);
    v->addWidget(head);
    QFrame* panel = Panel(p);
    auto* pv = new QVBoxLayout(panel);
    pv->setSpacing(6);
    CBFizMer = CheckBox(QStringLiteral("CBFizMer"), QStringLiteral("Включены мероприятия, направленные на развитие физ. культуры и спорта"), panel);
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
    sub(CBFizMer_kompensacia, "CBFizMer_kompensacia", QStringLiteral("компенсация работникам оплаты занятий спортом в клубах и секциях"), false);
    sub(CBFizMer_GTO, "CBFizMer_GTO", QStringLiteral("организация и проведение физкульт. и спорт меропр, в том числе ГТО, вкл. оплату труда методистов и тренеров, привлекаемых к выполнению указанных мероприятий"), true);
    sub(CBFizMer_ozdorovlenie, "CBFizMer_ozdorovlenie", QStringLiteral("организация и проведение физкультурно-оздоровительных мероприятий"), false);
    sub(CBFizMer_inventar, "CBFizMer_inventar", QStringLiteral("приобретение, содержание и обновление спортивного инвентаря"), false);
    sub(CBFizMer_ploshadka, "CBFizMer_ploshadka", QStringLiteral("устройство новых и (или) реконструкция имеющихся помещений и площадок для занятий спортом"), false);
    sub(CBFizMer_club, "CBFizMer_club", QStringLiteral("создание и развитие физкультурно-спортивных клубов, организованных в целях массового привлечения граждан к занятиям физической культурой и спортом по месту работы"), true);
    pv->addSpacing(6);
    CBFizMer_bisnes = CheckBox(QStringLiteral("CBFizMer_bisnes"), QStringLiteral("Предприятие относится к среднему или крупному бизнесу"), panel);
    pv->addWidget(CBFizMer_bisnes);
    v->addWidget(panel);
    v->addStretch(1);

    order << CBFizMer_ozdorovlenie << CBFizMer_ploshadka << CBFizMer_bisnes << CBFizMer
          << CBFizMer_inventar << CBFizMer_club << CBFizMer_kompensacia << CBFizMer_GTO;
}
