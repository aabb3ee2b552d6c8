/*
 * Edits one member row of Dm->DbGomast in a four-page tab dialog, for both new and existing
 * members. Most boxes are bound to fields through EntryDialog, while the number boxes, the date
 * boxes, the member number and the locker are read and written by hand in loadExtraFields and
 * writeAllFields. On the first show the window fills the trainer list, loads those extra fields
 * and puts its event filter on every box, so Enter and the arrows move between boxes, F9 applies,
 * Esc cancels and Enter in a postcode box starts the address lookup. btnOkClick checks the kind
 * and the birthday, writes every box and posts the row, sending a new member through
 * postNewMember, which holds and re-checks its member number, and then propagates the name.
 * runNewMember appends and fills a new row before it builds the window, and EditCurrentMember
 * builds the window and then checks that the row is in edit state.
 */
#include "members/uGoInput.h"

#include "common/appstate.h"
#include "common/juno.h"
#include "common/prompt.h"
#include "common/textutil.h"
#include "data/displayformat.h"
#include "data/dm.h"
#include "members/membernumber.h"
#include "members/memberservice.h"
#include "members/solarlunar.h"
#include "members/uGonoEdit.h"
#include "members/uPostFind.h"
#include "widgets/dateedit.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QSqlQuery>
#include <QTabWidget>
#include <QVBoxLayout>

// Set by the constructor; the destructor clears it only while it still points at that window, so
// destroying an older window leaves a newer window's pointer in place.
TFrmGoInput* FrmGoInput = nullptr;

namespace {

// The three kinds btnOkClick accepts: the kind box is editable, but any other typed text is
// refused on apply.
const QString KindGeneral = QStringLiteral("일반회원");
const QString KindPeriod = QStringLiteral("기간회원");
const QString KindCoupon = QStringLiteral("쿠폰회원");

// A maxLength of 0 or less leaves Qt's default length limit in place.
QLineEdit* lineBox(QWidget* parent, const QString& name, int maxLength = 0)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// Starts with no selection (index -1), so a box shows empty until the bound field sets it;
// editable boxes never add typed text to their list (NoInsert).
QComboBox* listBox(QWidget* parent, const QString& name, const QStringList& items, bool editable)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(editable);
    c->addItems(items);
    c->setCurrentIndex(-1);
    if (editable)
        c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

// Cleared so that a field with no date shows an empty box, not a default date.
DateEdit* dateBox(QWidget* parent, const QString& name)
{
    auto* d = new DateEdit(parent);
    d->setObjectName(name);
    d->clear();
    return d;
}

// "YYYY-MM-DD" in digits, whether or not a solar date.
bool IsDateForm(const QString& text)
{
    // Only the shape is checked: a month of 13 or a day of 45 still matches, so calendar validity
    // is left to the callers.
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    return form.match(text).hasMatch();
}

// A day of the lunar calendar: the month (ordinary or leap) of that number
// has the day, so it converts to a solar date and back to itself.
bool LunarDateExists(const QString& text)
{
    // Rejects text without the date shape before any conversion is tried.
    if (!IsDateForm(text))
        return false;
    // Tries the ordinary month first and then the leap month; the text counts as existing if
    // either one round-trips.
    for (const bool leap : { false, true }) {
        // The leap-month request is made after the date: setting a date
        // takes the request from the converted date.
        TSolarLunar toSolar;
        toSolar.setLunarDate(text);
        if (leap)
            toSolar.setIntercalaryMoon(true);
        const QString solar = toSolar.SolarDate();
        // A result that is not ten characters long, or that is all zeros, means the conversion
        // failed, so this month variant is skipped.
        if (solar.size() != 10 || solar == QLatin1String("0000-00-00"))
            continue;
        TSolarLunar back;
        back.setSolarDate(solar);
        // Both the text and the leap flag must come back unchanged, so a converted day that lands
        // in a different lunar month, or in the other month variant, does not count.
        if (back.LunarDate() == text && back.IntercalaryMoon() == leap)
            return true;
    }
    return false;
}

QLabel* label(QWidget* parent, const QString& text)
{
    return new QLabel(text, parent);
}

// Drops the commas and the outer spaces: " 1,234,000 " becomes "1234000", so number boxes can be
// compared regardless of their formatting.
QString withoutSeparators(QString text)
{
    return text.remove(QLatin1Char(',')).trimmed();
}

// True for a combo box and also for its inner line edit, whose parent is the combo, because the
// event filter sees both widgets.
bool isListBox(QObject* o)
{
    return qobject_cast<QComboBox*>(o) || (o && qobject_cast<QComboBox*>(o->parent()));
}

// An unbound date box written into its field: an empty box keeps a stored
// text that is no date (" " of an open period), a cleared date becomes
// `cleared`.
void writeDateBox(Dataset* ds, DateEdit* box, const QString& field, const QString& cleared)
{
    // Example: a cleared EndDate box whose stored text is " " writes " " back, while a stored date
    // in a cleared box is replaced by `cleared`.
    QString text = box->dateText();
    if (text.isEmpty()) {
        const QString stored = ds->asString(field);
        text = IsDateText(stored) ? cleared : stored;
    }
    ds->setValue(field, text);
}

} // namespace

// Builds the pages, the tab and box order and the field bindings, then attaches Dm->DbGomast and
// registers itself in FrmGoInput.
TFrmGoInput::TFrmGoInput(QWidget* parent)
    : EntryDialog(parent)
{
    setObjectName(QStringLiteral("FrmGoInput"));
    setWindowTitle(QStringLiteral("회원 [등록 / 수정]"));

    pgMain = new QTabWidget(this);
    pgMain->setObjectName(QStringLiteral("pgMain"));

    // --- "신 상" -------------------------------------------------------------
    auto* tabPerson = new QWidget;
    tabPerson->setObjectName(QStringLiteral("tabPerson"));
    edtGono = lineBox(tabPerson, QStringLiteral("edtGono"));
    // The number cannot be typed here; it changes only through btnGonoEditClick, and it is written
    // into the box by loadExtraFields.
    edtGono->setReadOnly(true);
    edtGono->setFocusPolicy(Qt::NoFocus);
    btnGonoEdit = new QPushButton(QStringLiteral("변경"), tabPerson);
    btnGonoEdit->setObjectName(QStringLiteral("btnGonoEdit"));
    // With autoDefault off, Enter in a box does not press this button; the event filter handles
    // Enter instead.
    btnGonoEdit->setAutoDefault(false);
    cbGubun = listBox(tabPerson, QStringLiteral("cbGubun"), { KindGeneral, KindPeriod, KindCoupon }, true);
    cbGubun->setMinimumContentsLength(6);
    cbGubun->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    edtName = lineBox(tabPerson, QStringLiteral("edtName"), 20);
    edtNameEng = lineBox(tabPerson, QStringLiteral("edtNameEng"), 20);
    edtNameEng->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    edtTel1 = lineBox(tabPerson, QStringLiteral("edtTel1"), 15);
    edtHandPhone = lineBox(tabPerson, QStringLiteral("edtHandPhone"), 14);
    edtJuno = lineBox(tabPerson, QStringLiteral("edtJuno"), 14);
    edtJuno->setInputMethodHints(Qt::ImhPreferNumbers);
    cbSex
        = listBox(tabPerson, QStringLiteral("cbSex"), { QStringLiteral("남"), QStringLiteral("여") }, false);
    dtBirthDay = new DateTextEdit(tabPerson);
    dtBirthDay->setObjectName(QStringLiteral("dtBirthDay"));
    cbBEm
        = listBox(tabPerson, QStringLiteral("cbBEm"), { QStringLiteral("양"), QStringLiteral("음") }, false);
    edtYBirthDay = lineBox(tabPerson, QStringLiteral("edtYBirthDay"), 10);
    // Number boxes are not bound: addNumberBox records them in m_numbers, so they are loaded,
    // formatted and written by hand.
    edtNai = addNumberBox(tabPerson, QStringLiteral("edtNai"), QStringLiteral("Nai"));
    edtPost1 = lineBox(tabPerson, QStringLiteral("edtPost1"));
    lblPostHint = label(tabPerson, QStringLiteral("<- 읍면동을 입력한후 엔터하세요"));
    lblPostHint->setObjectName(QStringLiteral("lblPostHint"));
    edtJuso11 = lineBox(tabPerson, QStringLiteral("edtJuso11"));
    edtJuso12 = lineBox(tabPerson, QStringLiteral("edtJuso12"));
    edtEmail = lineBox(tabPerson, QStringLiteral("edtEmail"), 40);
    edtEmail->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    {
        auto* g = new QGridLayout(tabPerson);
        g->addWidget(label(tabPerson, QStringLiteral("고객번호")), 0, 0);
        auto* gonoRow = new QHBoxLayout;
        gonoRow->addWidget(edtGono);
        gonoRow->addWidget(btnGonoEdit);
        gonoRow->addStretch();
        gonoRow->addWidget(cbGubun);
        g->addLayout(gonoRow, 0, 1, 1, 3);
        g->addWidget(label(tabPerson, QStringLiteral("성  명")), 1, 0);
        g->addWidget(edtName, 1, 1);
        g->addWidget(label(tabPerson, QStringLiteral("영문")), 1, 2);
        g->addWidget(edtNameEng, 1, 3);
        g->addWidget(label(tabPerson, QStringLiteral("전  화")), 2, 0);
        g->addWidget(edtTel1, 2, 1);
        g->addWidget(label(tabPerson, QStringLiteral("휴대폰")), 2, 2);
        g->addWidget(edtHandPhone, 2, 3);
        g->addWidget(label(tabPerson, QStringLiteral("주민번호")), 3, 0);
        g->addWidget(edtJuno, 3, 1);
        g->addWidget(label(tabPerson, QStringLiteral("성별")), 3, 2);
        g->addWidget(cbSex, 3, 3);
        g->addWidget(label(tabPerson, QStringLiteral("생년월일")), 4, 0);
        g->addWidget(dtBirthDay, 4, 1);
        g->addWidget(label(tabPerson, QStringLiteral("양음")), 4, 2);
        g->addWidget(cbBEm, 4, 3);
        g->addWidget(label(tabPerson, QStringLiteral("금년생일")), 5, 0);
        g->addWidget(edtYBirthDay, 5, 1);
        g->addWidget(label(tabPerson, QStringLiteral("나이")), 5, 2);
        g->addWidget(edtNai, 5, 3);
        g->addWidget(label(tabPerson, QStringLiteral("우편번호")), 6, 0);
        g->addWidget(edtPost1, 6, 1);
        g->addWidget(lblPostHint, 6, 2, 1, 2);
        g->addWidget(label(tabPerson, QStringLiteral("자택주소")), 7, 0);
        g->addWidget(edtJuso11, 7, 1, 1, 3);
        g->addWidget(edtJuso12, 8, 1, 1, 3);
        g->addWidget(label(tabPerson, QStringLiteral("이메일")), 9, 0);
        g->addWidget(edtEmail, 9, 1, 1, 3);
        g->setRowStretch(10, 1);
    }

    // --- "직 장" -------------------------------------------------------------
    auto* tabWork = new QWidget;
    tabWork->setObjectName(QStringLiteral("tabWork"));
    edtJikup = lineBox(tabWork, QStringLiteral("edtJikup"), 20);
    edtCompany = lineBox(tabWork, QStringLiteral("edtCompany"), 30);
    edtBuseo = lineBox(tabWork, QStringLiteral("edtBuseo"), 20);
    edtJikwi = lineBox(tabWork, QStringLiteral("edtJikwi"), 10);
    edtTel2 = lineBox(tabWork, QStringLiteral("edtTel2"), 14);
    edtFax = lineBox(tabWork, QStringLiteral("edtFax"), 14);
    edtPost2 = lineBox(tabWork, QStringLiteral("edtPost2"));
    edtJuso21 = lineBox(tabWork, QStringLiteral("edtJuso21"));
    edtJuso22 = lineBox(tabWork, QStringLiteral("edtJuso22"));
    {
        auto* g = new QGridLayout(tabWork);
        g->addWidget(label(tabWork, QStringLiteral("직 업")), 0, 0);
        g->addWidget(edtJikup, 0, 1);
        g->addWidget(label(tabWork, QStringLiteral("직 장")), 0, 2);
        g->addWidget(edtCompany, 0, 3);
        g->addWidget(label(tabWork, QStringLiteral("부 서")), 1, 0);
        g->addWidget(edtBuseo, 1, 1);
        g->addWidget(label(tabWork, QStringLiteral("직 위")), 1, 2);
        g->addWidget(edtJikwi, 1, 3);
        g->addWidget(label(tabWork, QStringLiteral("전 화")), 2, 0);
        g->addWidget(edtTel2, 2, 1);
        g->addWidget(label(tabWork, QStringLiteral("팩 스")), 2, 2);
        g->addWidget(edtFax, 2, 3);
        g->addWidget(label(tabWork, QStringLiteral("우편번호")), 3, 0);
        g->addWidget(edtPost2, 3, 1);
        g->addWidget(label(tabWork, QStringLiteral("<- 읍면동을 입력한후 엔터하세요")), 3, 2, 1, 2);
        g->addWidget(label(tabWork, QStringLiteral("직장주소")), 4, 0);
        g->addWidget(edtJuso21, 4, 1, 1, 3);
        g->addWidget(edtJuso22, 5, 1, 1, 3);
        g->setRowStretch(6, 1);
    }

    // --- "거래/담당" ---------------------------------------------------------
    auto* tabTrade = new QWidget;
    tabTrade->setObjectName(QStringLiteral("tabTrade"));
    edtOutPay = addNumberBox(tabTrade, QStringLiteral("edtOutPay"), QStringLiteral("OutPay"));
    edtMiPay = addNumberBox(tabTrade, QStringLiteral("edtMiPay"), QStringLiteral("MiPay"));
    edtBonusJanPay = addNumberBox(tabTrade, QStringLiteral("edtBonusJanPay"), QStringLiteral("BonusJanPay"));
    edtIncount = addNumberBox(tabTrade, QStringLiteral("edtIncount"), QStringLiteral("Incount"));
    edtFirstDate = lineBox(tabTrade, QStringLiteral("edtFirstDate"), 10);
    edtLastDate = lineBox(tabTrade, QStringLiteral("edtLastDate"), 10);
    cbDmto = listBox(
        tabTrade, QStringLiteral("cbDmto"), { QStringLiteral("자택"), QStringLiteral("직장") }, false);
    cbDmyn = listBox(
        tabTrade, QStringLiteral("cbDmyn"), { QStringLiteral("발송함"), QStringLiteral("발송안함") }, false);
    dtStartDate = dateBox(tabTrade, QStringLiteral("dtStartDate"));
    dtEndDate = dateBox(tabTrade, QStringLiteral("dtEndDate"));
    edtStartTime = lineBox(tabTrade, QStringLiteral("edtStartTime"), 10);
    edtEndTime = lineBox(tabTrade, QStringLiteral("edtEndTime"), 10);
    edtOutcount = addNumberBox(tabTrade, QStringLiteral("edtOutcount"), QStringLiteral("Outcount"));
    edtJancount = addNumberBox(tabTrade, QStringLiteral("edtJancount"), QStringLiteral("Jancount"));
    dtExpireDate = dateBox(tabTrade, QStringLiteral("dtExpireDate"));
    cbDamdangName = listBox(tabTrade, QStringLiteral("cbDamdangName"), {}, true);
    {
        auto* g = new QGridLayout(tabTrade);
        g->addWidget(label(tabTrade, QStringLiteral("총매출")), 0, 0);
        g->addWidget(edtOutPay, 0, 1);
        g->addWidget(label(tabTrade, QStringLiteral("미수금")), 0, 2);
        g->addWidget(edtMiPay, 0, 3);
        g->addWidget(label(tabTrade, QStringLiteral("적립금")), 1, 0);
        g->addWidget(edtBonusJanPay, 1, 1);
        g->addWidget(label(tabTrade, QStringLiteral("방문횟수")), 1, 2);
        g->addWidget(edtIncount, 1, 3);
        g->addWidget(label(tabTrade, QStringLiteral("등록일")), 2, 0);
        g->addWidget(edtFirstDate, 2, 1);
        g->addWidget(label(tabTrade, QStringLiteral("최종방문")), 2, 2);
        g->addWidget(edtLastDate, 2, 3);
        g->addWidget(label(tabTrade, QStringLiteral("DM발송처")), 3, 0);
        g->addWidget(cbDmto, 3, 1);
        g->addWidget(label(tabTrade, QStringLiteral("발송여부")), 3, 2);
        g->addWidget(cbDmyn, 3, 3);
        g->addWidget(label(tabTrade, QStringLiteral("유효기간")), 4, 0);
        auto* period = new QHBoxLayout;
        period->addWidget(dtStartDate);
        period->addWidget(label(tabTrade, QStringLiteral("~")));
        period->addWidget(dtEndDate);
        g->addLayout(period, 4, 1, 1, 3);
        g->addWidget(label(tabTrade, QStringLiteral("이용시간")), 5, 0);
        auto* hours = new QHBoxLayout;
        hours->addWidget(edtStartTime);
        hours->addWidget(label(tabTrade, QStringLiteral("~")));
        hours->addWidget(edtEndTime);
        g->addLayout(hours, 5, 1, 1, 3);
        g->addWidget(label(tabTrade, QStringLiteral("등록합계")), 6, 0);
        g->addWidget(edtOutcount, 6, 1);
        g->addWidget(label(tabTrade, QStringLiteral("잔여횟수")), 7, 0);
        g->addWidget(edtJancount, 7, 1);
        g->addWidget(dtExpireDate, 7, 3);
        g->addWidget(label(tabTrade, QStringLiteral("담당자")), 8, 0);
        g->addWidget(cbDamdangName, 8, 1);
        g->setRowStretch(9, 1);
    }

    // --- "라커/취미" ---------------------------------------------------------
    auto* tabHobby = new QWidget;
    tabHobby->setObjectName(QStringLiteral("tabHobby"));
    edtRacaNo = lineBox(tabHobby, QStringLiteral("edtRacaNo"));
    edtRacaNo->setReadOnly(true);
    edtRacaNo->setFocusPolicy(Qt::NoFocus);
    edtChuimi = lineBox(tabHobby, QStringLiteral("edtChuimi"), 40);
    mmMemo = new QPlainTextEdit(tabHobby);
    mmMemo->setObjectName(QStringLiteral("mmMemo"));
    mmMemo->setTabChangesFocus(true);
    {
        auto* g = new QGridLayout(tabHobby);
        g->addWidget(label(tabHobby, QStringLiteral("라  커")), 0, 0);
        g->addWidget(edtRacaNo, 0, 1);
        g->addWidget(label(tabHobby, QStringLiteral("취  미")), 1, 0);
        g->addWidget(edtChuimi, 1, 1);
        g->addWidget(label(tabHobby, QStringLiteral("메  모")), 2, 0, Qt::AlignTop);
        g->addWidget(mmMemo, 2, 1);
    }

    pgMain->addTab(tabPerson, QStringLiteral("신 상"));
    pgMain->addTab(tabWork, QStringLiteral("직 장"));
    pgMain->addTab(tabTrade, QStringLiteral("거래/담당"));
    pgMain->addTab(tabHobby, QStringLiteral("라커/취미"));

    btnOk = new QPushButton(QStringLiteral("적용(F9)"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("취소(ESC)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pgMain);
    layout->addLayout(buttons);

    // Focus order within each page, in reading order.
    const QList<QWidget*> order {
        cbGubun,
        edtName,
        edtNameEng,
        edtTel1,
        edtHandPhone,
        edtJuno,
        cbSex,
        dtBirthDay,
        cbBEm,
        edtYBirthDay,
        edtNai,
        edtPost1,
        edtJuso11,
        edtJuso12,
        edtEmail,
        btnGonoEdit,
        edtJikup,
        edtCompany,
        edtBuseo,
        edtJikwi,
        edtTel2,
        edtFax,
        edtPost2,
        edtJuso21,
        edtJuso22,
        edtOutPay,
        edtMiPay,
        edtBonusJanPay,
        edtIncount,
        edtFirstDate,
        edtLastDate,
        cbDmto,
        cbDmyn,
        dtStartDate,
        dtEndDate,
        edtStartTime,
        edtEndTime,
        edtOutcount,
        edtJancount,
        dtExpireDate,
        cbDamdangName,
        edtChuimi,
        mmMemo,
        btnOk,
        btnCancel,
    };
    // Chains Tab focus through the whole list; the list runs across all four pages.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Buttons are kept out of m_boxOrder, so Enter on edtEmail skips btnGonoEdit and goes on to
    // edtJikup on the next page.
    for (QWidget* w : order)
        if (!qobject_cast<QPushButton*>(w))
            m_boxOrder.append(w);
    // A lunar birthday takes every date the lunar calendar has.
    dtBirthDay->setRule([this](const QString& text) {
        // The rule reads the calendar box at the time of the check, so the same birthday text can
        // be valid as solar and invalid as lunar, or the other way round.
        return cbBEm->currentText() == QStringLiteral("음") ? LunarDateExists(text)
                                                            : DateTextEdit::IsSolarDate(text);
    });

    connect(btnOk, &QPushButton::clicked, this, &TFrmGoInput::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmGoInput::btnCancelClick);
    connect(btnGonoEdit, &QPushButton::clicked, this, &TFrmGoInput::btnGonoEditClick);
    connect(edtJuno, &QLineEdit::textChanged, this, &TFrmGoInput::edtJunoChange);
    // activated fires only when the user chooses an item, not when the binding sets the box, so
    // loading a row never recalculates the birthday.
    connect(cbBEm, &QComboBox::activated, this, &TFrmGoInput::cbBEmSelect);

    // Gono and RacaNo are shown only: the number changes through "변경",
    // the locker through the locker rental.
    bindField(cbGubun, QStringLiteral("Gubun"));
    bindField(edtName, QStringLiteral("Name"));
    bindField(edtNameEng, QStringLiteral("NameEng"));
    bindField(edtTel1, QStringLiteral("Tel1"));
    bindField(edtHandPhone, QStringLiteral("HandPhone"));
    bindField(edtJuno, QStringLiteral("Juno"));
    bindField(cbSex, QStringLiteral("Sex"));
    bindField(cbBEm, QStringLiteral("bEm"));
    bindField(edtYBirthDay, QStringLiteral("yBirthDay"));
    bindField(edtPost1, QStringLiteral("Post1"));
    bindField(edtJuso11, QStringLiteral("Juso11"));
    bindField(edtJuso12, QStringLiteral("Juso12"));
    bindField(edtEmail, QStringLiteral("Email"));
    bindField(edtJikup, QStringLiteral("Jikup"));
    bindField(edtCompany, QStringLiteral("Company"));
    bindField(edtBuseo, QStringLiteral("Buseo"));
    bindField(edtJikwi, QStringLiteral("Jikwi"));
    bindField(edtTel2, QStringLiteral("Tel2"));
    bindField(edtFax, QStringLiteral("Fax"));
    bindField(edtPost2, QStringLiteral("Post2"));
    bindField(edtJuso21, QStringLiteral("Juso21"));
    bindField(edtJuso22, QStringLiteral("Juso22"));
    bindField(edtFirstDate, QStringLiteral("FirstDate"));
    bindField(edtLastDate, QStringLiteral("LastDate"));
    bindField(cbDmto, QStringLiteral("Dmto"));
    bindField(cbDmyn, QStringLiteral("Dmyn"));
    bindField(edtStartTime, QStringLiteral("StartTime"));
    bindField(edtEndTime, QStringLiteral("EndTime"));
    bindField(cbDamdangName, QStringLiteral("DamdangName"));
    bindField(edtChuimi, QStringLiteral("Chuimi"));
    bindField(mmMemo, QStringLiteral("Memo"));
    // Without Dm the window has no dataset, and btnOkClick then accepts without writing anything.
    if (Dm)
        setDataset(Dm->DbGomast);

    FrmGoInput = this;
}

TFrmGoInput::~TFrmGoInput()
{
    if (FrmGoInput == this)
        FrmGoInput = nullptr;
}

// The loaded text starts empty; loadExtraFields and btnGonoEditClick fill it from the field's
// display text.
QLineEdit* TFrmGoInput::addNumberBox(QWidget* parent, const QString& name, const QString& field)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_numbers.append({ e, field, QString() });
    return e;
}

// Used by EditCurrentMember for the "기능제한" level; the boxes stay focusable and reachable by Enter,
// but they cannot be changed.
void TFrmGoInput::setRestrictedFields(bool readOnly)
{
    dtStartDate->setReadOnly(readOnly);
    dtEndDate->setReadOnly(readOnly);
    dtExpireDate->setReadOnly(readOnly);
    edtJancount->setReadOnly(readOnly);
}

void TFrmGoInput::showEvent(QShowEvent* event)
{
    // Spontaneous show events, which come from the window system, are skipped, so the one-time
    // setup runs on the first show that the program requests.
    const bool first = m_firstShow && !event->spontaneous();
    if (first) {
        m_firstShow = false;
        // Trainers in table order; any other name may be typed.
        if (Dm) {
            try {
                QSqlQuery q
                    = Dm->database().exec(QStringLiteral("SELECT DamdangName FROM DamDang ORDER BY No"));
                // Fills the list in the table's No order; because the box is editable, a name that
                // is not in the list can still be typed.
                while (Database::next(q))
                    cbDamdangName->addItem(q.value(0).toString());
            } catch (const DbError& e) {
                ShowError(e.message());
            }
        }
    }
    EntryDialog::showEvent(event); // fills the bound boxes on the first show
    if (first) {
        try {
            // Runs after the base show has filled the bound boxes, so the memo text captured here
            // is what the box shows for the stored value.
            loadExtraFields();
        } catch (const DbError& e) {
            ShowError(e.message());
        }
        // Installed once, through the m_firstShow guard, after all child widgets, including the
        // inner edits of list and date boxes, exist.
        installKeys();
        pgMain->setCurrentIndex(0);
        cbGubun->setFocus(Qt::OtherFocusReason);
    }
}

void TFrmGoInput::loadExtraFields()
{
    Dataset* ds = dataset();
    // Leaves the boxes alone when there is no row to show: an inactive dataset, or an empty one
    // that is not inserting.
    if (!ds || !ds->isActive() || (ds->isEmpty() && ds->state() != Dataset::State::Insert))
        return;
    edtGono->setText(ds->asString(QStringLiteral("Gono")));
    edtRacaNo->setText(ds->asString(QStringLiteral("RacaNo")));
    for (NumberBox& n : m_numbers) {
        n.loaded = ds->displayText(n.field);
        n.box->setText(n.loaded);
    }
    dtBirthDay->setDateText(ds->asString(QStringLiteral("BirthDay")));
    dtStartDate->setDateText(ds->asString(QStringLiteral("StartDate")));
    dtEndDate->setDateText(ds->asString(QStringLiteral("EndDate")));
    dtExpireDate->setDateText(ds->asString(QStringLiteral("ExpireDate")));
    // The raw stored memo and its shown text are kept as a pair, so writeAllFields can put back
    // the raw value when the box was not edited, and never replaces it with its displayed form.
    m_memoStored = ds->value(QStringLiteral("Memo"));
    m_memoShown = mmMemo->toPlainText();
}

void TFrmGoInput::writeAllFields()
{
    Dataset* ds = dataset();
    if (!ds)
        return;
    // Only an existing row in browse state is put into edit; a row being inserted stays in insert
    // state.
    if (ds->state() == Dataset::State::Browse && !ds->isEmpty())
        ds->edit();
    // Writes the bound boxes, including the memo; the memo is then overwritten with the raw stored
    // value if its text did not change.
    writeFields();
    if (mmMemo->toPlainText() == m_memoShown)
        ds->setValue(QStringLiteral("Memo"), m_memoStored);
    for (const NumberBox& n : std::as_const(m_numbers)) {
        const QString text = withoutSeparators(n.box->text());
        // An untouched box keeps the stored value (the shown text may be rounded).
        if (text == withoutSeparators(n.loaded))
            continue;
        ds->setValue(n.field, text);
    }
    // A cleared box clears the stored date; an unfinished or wrong date (which
    // "적용" refuses) and a stored text the box cannot show stay as they are.
    if (!dtBirthDay->isEmpty()) {
        if (!dtBirthDay->dateText().isEmpty())
            ds->setValue(QStringLiteral("BirthDay"), dtBirthDay->dateText());
    } else if (IsDateForm(ds->asString(QStringLiteral("BirthDay")))) {
        ds->setValue(QStringLiteral("BirthDay"), QString());
    }
    // Cleared period dates become " ", the same text runNewMember stores for an open period, while
    // a cleared expiry date becomes empty.
    writeDateBox(ds, dtStartDate, QStringLiteral("StartDate"), QStringLiteral(" "));
    writeDateBox(ds, dtEndDate, QStringLiteral("EndDate"), QStringLiteral(" "));
    writeDateBox(ds, dtExpireDate, QStringLiteral("ExpireDate"), QString());
}

void TFrmGoInput::installKeys()
{
    // Every box of this window, including the inner line edits of list and
    // date boxes, passes its keys through eventFilter (pop-ups are windows of
    // their own and keep their keys).
    const QList<QWidget*> all = findChildren<QWidget*>();
    for (QWidget* w : all)
        if (w->window() == this)
            w->installEventFilter(this);
}

// The order of the checks matters: edtPost2 is handled first and swallows Up, Down, F9 and Esc, so
// those keys do nothing there, while edtPost1 treats only Enter specially and lets F9 and Esc
// apply or cancel.
bool TFrmGoInput::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
        if (watched == edtPost2) {
            if (enter) {
                PostLookup(2);
                return true;
            }
            if (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_F9 || k == Qt::Key_Escape)
                return true;
            return false;
        }
        if (watched == edtPost1 && enter) {
            PostLookup(1);
            return true;
        }
        if (k == Qt::Key_F9) {
            btnOkClick();
            return true;
        }
        if (k == Qt::Key_Escape) {
            btnCancelClick();
            return true;
        }
        // List boxes keep their arrows (selection).
        if ((k == Qt::Key_Up || k == Qt::Key_Down) && isListBox(watched))
            return false;
        // Key combinations with Ctrl or Alt are left to the widget itself.
        if ((enter || k == Qt::Key_Up || k == Qt::Key_Down)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && moveBetweenBoxes(watched, k))
            return true;
        break;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        const bool in = event->type() == QEvent::FocusIn;
        // Called for every line edit; numberFocus ignores boxes that are not in m_numbers.
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            numberFocus(box, in);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost to another window or to a pop-up is not treated as leaving the number box, so
        // the birth details are not filled in at that point.
        if (!in && watched == edtJuno && reason != Qt::ActiveWindowFocusReason
            && reason != Qt::PopupFocusReason)
            edtJunoExit();
        break;
    }
    default:
        break;
    }
    return EntryDialog::eventFilter(watched, event);
}

// Climbs from the widget that has focus, such as the inner edit of a list box, up to its
// registered box, then steps forward or back past disabled and NoFocus boxes. Example: Up on
// edtName (index 1) focuses cbGubun (index 0).
bool TFrmGoInput::moveBetweenBoxes(QObject* watched, int key)
{
    QWidget* box = qobject_cast<QWidget*>(watched);
    while (box && box != this && !m_boxOrder.contains(box))
        box = box->parentWidget();
    if (!box || box == this || box == mmMemo) // the memo keeps Enter and the arrows
        return false;
    const int step = key == Qt::Key_Up ? -1 : 1;
    for (qsizetype i = m_boxOrder.indexOf(box) + step; i >= 0 && i < m_boxOrder.size(); i += step) {
        QWidget* next = m_boxOrder.at(i);
        if (!next->isEnabled() || next->focusPolicy() == Qt::NoFocus)
            continue;
        // The box may lie on another tab.
        for (QWidget* w = next; w && w != pgMain; w = w->parentWidget())
            if (const int page = pgMain->indexOf(w); page >= 0) {
                pgMain->setCurrentIndex(page);
                break;
            }
        next->setFocus(key == Qt::Key_Up ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
    // Returning true at either end consumes the key, so Enter on the last box does nothing.
    return true; // the first or last box: stay
}

// Handles F9 when the focus is on a widget that passes the key up to the dialog, such as a button.
void TFrmGoInput::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F9) {
        btnOkClick();
        return;
    }
    EntryDialog::keyPressEvent(event); // Esc: reject
}

// Focus in shows the plain digits for typing. Focus out puts back the loaded display text when the
// number is unchanged, for example 1500 back to "1,500"; otherwise it formats the number with the
// field's displayFormat if the text parses, and leaves unparsable text as typed.
void TFrmGoInput::numberFocus(QLineEdit* box, bool in)
{
    for (const NumberBox& n : std::as_const(m_numbers)) {
        if (n.box != box)
            continue;
        const QString plain = withoutSeparators(box->text());
        if (in) {
            // Thousands separators are dropped while the number is typed.
            if (plain != box->text())
                box->setText(plain);
            return;
        }
        bool ok = false;
        const double v = plain.toDouble(&ok);
        const FieldDef* f = dataset() ? dataset()->fieldDef(n.field) : nullptr;
        if (plain == withoutSeparators(n.loaded))
            box->setText(n.loaded);
        else if (ok && f && !f->displayFormat.isEmpty())
            box->setText(FormatNumber(v, f->displayFormat));
        return;
    }
}

void TFrmGoInput::btnOkClick()
{
    // Checked first: the member kind must be one of the three known texts.
    const QString kind = cbGubun->currentText();
    if (kind != KindGeneral && kind != KindPeriod && kind != KindCoupon) {
        ShowInfo(QStringLiteral("회원구분을 입력하세요"));
        return;
    }
    // isValid applies the rule set in the constructor, so a lunar birthday is checked against the
    // lunar calendar.
    if (!dtBirthDay->isValid()) {
        ShowInfo(cbBEm->currentText() == QStringLiteral("음")
                ? QStringLiteral("생년월일이 음력 달력에 없는 날짜입니다.\r\r생년월일을 바르게 입력하세요.")
                : QStringLiteral("생년월일이 날짜가 아닙니다.\r\r생년월일을 바르게 입력하세요."));
        pgMain->setCurrentIndex(0);
        dtBirthDay->setFocus(Qt::OtherFocusReason);
        return;
    }
    Dataset* ds = dataset();
    if (ds) {
        try {
            // Any DbError from writing or posting ends the apply with a message and leaves the
            // window open.
            writeAllFields();
            if (ds->state() == Dataset::State::Insert) {
                if (!postNewMember(*ds))
                    return;
            } else {
                ds->post();
            }
        } catch (const DbError& e) {
            ShowError(e.message());
            // After a conflict the row is reloaded and the extra boxes refreshed, so the window
            // shows the other desk's values; bound boxes are left to reloadAfterConflict.
            if (e.kind() == DbError::Kind::Conflict) {
                reloadAfterConflict();
                loadExtraFields();
            }
            return;
        }
        // Also when the name is unchanged: the other tables may differ. The
        // stored name is the box's text cut to the field's size.
        try {
            PropagateMemberName(
                ds->database(), ds->asString(QStringLiteral("Gono")), ds->asString(QStringLiteral("Name")));
        } catch (const DbError& e) {
            ShowError(e.message());
            return;
        }
    }
    accept();
}

// A new member is stored only under a number no other member has: another
// desk may have stored a member under it since this form was opened.
bool TFrmGoInput::postNewMember(Dataset& ds)
{
    // The number the row holds, as typed at the desk or as given out by NextMemberNumber.
    const QString number = ds.asString(QStringLiteral("Gono"));
    QString next;
    {
        Database& db = ds.database();
        // The hold, the check and the post run in one transaction, so no other desk can take the
        // number between the check and the post.
        Transaction tx(db);
        HoldMemberNumbers(db);
        if (MemberNumberTaken(db, number)) {
            // A number typed at the desk is never replaced: the user is told, and the row is not
            // posted.
            if (!m_numberGivenOut) {
                tx.commit(); // nothing written: only the hold ends
                ShowWarning(QStringLiteral("회원번호 %1(으)로 다른 자리에서 먼저 회원을 등록했습니다.\r\r"
                                           "회원번호를 확인하세요.")
                                .arg(number));
                return false;
            }
            // A number that was given out automatically is replaced by the next free one, and the
            // box shows the new number.
            next = NextMemberNumber(ds, SetupReadEnd(*Dm));
            ds.setValue(QStringLiteral("Gono"), next);
            edtGono->setText(next);
        }
        // If the post throws, the exception leaves this scope before the commit.
        ds.post();
        tx.commit();
    }
    // Shown only after the commit, and only when the number was replaced.
    if (!next.isEmpty())
        ShowInfo(QStringLiteral("회원번호 %1은(는) 다른 자리에서 먼저 썼습니다.\r\r회원번호 %2(으)로 등록했습니다.")
                     .arg(number, next));
    return true;
}

void TFrmGoInput::btnCancelClick()
{
    reject();
}

void TFrmGoInput::btnGonoEditClick()
{
    // Does nothing without a dataset.
    Dataset* ds = dataset();
    if (!ds)
        return;
    // The number change posts the pending row: it must carry what was typed.
    try {
        // A write failure aborts the change before the number dialog opens.
        writeAllFields();
    } catch (const DbError& e) {
        ShowError(e.message());
        return;
    }
    // The member this window edits, by its number after the dialog.
    QString own = ds->asString(QStringLiteral("Gono"));
    {
        TFrmGonoEdit dlg(this);
        const bool changed = dlg.exec() == QDialog::Accepted;
        // The number of this window's member follows the change only if the dialog changed that
        // member's number.
        if (changed && dlg.edtOldGono->text() == own)
            own = dlg.edtNewGono->text().trimmed();
    }
    try {
        // "기존번호" may have named another member, which the dialog then left
        // current: the boxes still belong to this window's member.
        if (ds->asString(QStringLiteral("Gono")) != own) {
            // Pending changes on the other member's row are cancelled before the window's member
            // is found again by its number in the IGono order.
            if (ds->state() != Dataset::State::Browse)
                ds->cancel();
            ds->setIndexName(QStringLiteral("IGono"));
            ds->findKey({ own });
        }
        // Edit state is entered again so that a later apply can post the row.
        if (ds->state() == Dataset::State::Browse && !ds->isEmpty())
            ds->edit();
    } catch (const DbError& e) {
        ShowError(e.message());
    }
    edtGono->setText(ds->asString(QStringLiteral("Gono")));
    // The boxes still show what was typed; numbers now match the row.
    for (NumberBox& n : m_numbers) {
        n.loaded = ds->displayText(n.field);
        // The box that has focus gets the plain digits, matching the state numberFocus gives a box
        // on focus in.
        if (n.box != QApplication::focusWidget())
            n.box->setText(n.loaded);
        else
            n.box->setText(withoutSeparators(n.loaded));
    }
}

void TFrmGoInput::edtJunoChange()
{
    // Adds the dash after six digits: "123456" becomes "123456-". The setText re-enters this slot
    // with seven characters, which neither branch handles.
    const QString text = edtJuno->text();
    if (text.size() == 6) {
        edtJuno->setText(text + QLatin1Char('-'));
        edtJuno->end(false);
    } else if (text.size() < 6) {
        edtJuno->end(false);
    }
}

void TFrmGoInput::edtJunoExit()
{
    // A number that CheckJuno does not accept changes no other box.
    const JunoInfo info = CheckJuno(edtJuno->text(), QDate::currentDate());
    if (!info.valid)
        return;
    // Sex, birthday and age are taken from the number; cbSex is left without a selection if the
    // sex text is not one of its items.
    cbSex->setCurrentIndex(cbSex->findText(info.sex));
    dtBirthDay->setDateText(info.birthDate);
    edtNai->setText(QString::number(info.age));
    // After the focus change in progress has finished.
    QMetaObject::invokeMethod(
        cbBEm,
        [this] {
            if (isVisible())
                cbBEm->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void TFrmGoInput::cbBEmSelect()
{
    // Uses the birthday box text, not the stored field, so an unapplied birthday is used.
    const QString birth = dtBirthDay->dateText(); // by the calendar just picked
    if (birth.isEmpty())
        return;
    const YBirthDayResult r = CalcYBirthDay(birth, cbBEm->currentText(), QDate::currentDate());
    // The box for this year's birthday is left as it was when no result is found; the age is
    // always written.
    if (r.hasYBirthDay)
        edtYBirthDay->setText(r.yBirthDay);
    edtNai->setText(QString::number(r.nai));
}

void TFrmGoInput::PostLookup(int which)
{
    QLineEdit* post = which == 2 ? edtPost2 : edtPost1;
    QLineEdit* line1 = which == 2 ? edtJuso21 : edtJuso11;
    QLineEdit* line2 = which == 2 ? edtJuso22 : edtJuso12;
    const QString text = post->text();
    // Empty text, or text that starts with a digit, is taken as a postcode already entered: the
    // focus just moves on to the next box.
    if (text.isEmpty() || text.at(0).isDigit()) {
        post->setFocus(Qt::OtherFocusReason);
        focusNextPrevChild(true);
        return;
    }
    QList<PostcodeRow> rows;
    try {
        // Otherwise the text is searched as a place name; a database error leaves all three boxes
        // unchanged.
        rows = FindPostcodes(Dm->database(), text);
    } catch (const DbError& e) {
        ShowError(e.message());
        return;
    }
    if (rows.isEmpty()) {
        ShowInfo(QStringLiteral("자료가 없습니다."));
        post->setFocus(Qt::OtherFocusReason);
        return;
    }
    PostcodeRow picked;
    {
        TFrmPostFind dlg(rows, this);
        // A cancelled pick leaves the postcode and the address boxes unchanged.
        if (dlg.exec() != QDialog::Accepted)
            return;
        picked = dlg.selectedRow();
    }
    line1->setText(PostcodeAddressLine(picked));
    line2->setText(picked.abulk);
    post->setText(picked.zipcode);
    // The focus ends at the end of the second address line, with nothing selected, ready for the
    // rest of the address.
    line2->setFocus(Qt::OtherFocusReason);
    line2->deselect();
    line2->end(false);
}

// --- New members and editing ---------------------------------------------------

namespace {

// With a null gono the number is taken from NextMemberNumber and marked as given out, which lets
// postNewMember replace it if another desk takes it; a number given in gono is checked first.
bool runNewMember(QWidget* parent, const QString* gono, const QString& name)
{
    if (!Dm)
        return false;
    Dataset* g = Dm->DbGomast;
    if (gono) {
        // A number read or typed at the desk names the member's photo file.
        const QString error
            = gono->trimmed().isEmpty() ? QStringLiteral("회원번호를 입력하세요.") : MemberNumberError(*gono);
        if (!error.isEmpty()) {
            ShowWarning(error);
            return false;
        }
    }
    try {
        // The row is appended and filled before the window is built, so the window's first show
        // finds it in insert state.
        const QString number = gono ? *gono : NextMemberNumber(*g, SetupReadEnd(*Dm));
        g->append();
        g->setValue(QStringLiteral("Gono"), number);
        g->setValue(QStringLiteral("Name"), name);
        g->setValue(QStringLiteral("Gubun"), KindPeriod);
        g->setValue(QStringLiteral("Status"), QStringLiteral("F"));
        // The counters and amounts start at zero, not at null.
        for (const char* f : { "Incount", "Outcount", "Jancount", "OutPay", "BonusJanPay", "MiPay", "Nai" })
            g->setValue(QLatin1String(f), 0);
        const QString today = DateText(QDate::currentDate());
        g->setValue(QStringLiteral("FirstDate"), today);
        g->setValue(QStringLiteral("LastDate"), today);
        // " " marks an open period, and writeDateBox keeps this text when the date box is left
        // empty.
        g->setValue(QStringLiteral("StartDate"), QStringLiteral(" "));
        g->setValue(QStringLiteral("EndDate"), QStringLiteral(" "));
        g->setValue(QStringLiteral("Dmto"), QStringLiteral("자택"));
        g->setValue(QStringLiteral("Dmyn"), QStringLiteral("발송함"));
    } catch (const DbError& e) {
        // A failure while filling cancels the half-filled insert, so the dataset does not stay in
        // insert state.
        if (g->state() == Dataset::State::Insert)
            g->cancel();
        ShowError(e.message());
        return false;
    }
    TFrmGoInput w(parent);
    w.setNumberGivenOut(!gono);
    return w.exec() == QDialog::Accepted;
}

} // namespace

// A new member with a given name and an automatic number.
bool NewMemberByName(QWidget* parent, const QString& name)
{
    return runNewMember(parent, nullptr, name);
}

// A new member with a number typed or read at the desk and no name.
bool NewMemberByNumber(QWidget* parent, const QString& gono)
{
    return runNewMember(parent, &gono, QString());
}

bool EditCurrentMember(QWidget* parent)
{
    // Returns false without opening the window when there is no current member row.
    if (!Dm || !Dm->DbGomast->isActive() || Dm->DbGomast->isEmpty())
        return false;
    TFrmGoInput w(parent); // puts the row into edit state
    // Restricts the period, expiry and remaining-count boxes when the current level is "기능제한".
    w.setRestrictedFields(App::CurrentLevel == QStringLiteral("기능제한"));
    if (Dm->DbGomast->state() != Dataset::State::Edit)
        return false; // the row could not be edited (message shown)
    return w.exec() == QDialog::Accepted;
}
