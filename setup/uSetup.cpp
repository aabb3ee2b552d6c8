/*
 * Builds the modal setup dialog over the data module's setup row, the desk's ticket-printer
 * section and the auto-update flag, both kept in the ini file at IniPath(). The constructor lays
 * out the reader, receipt-printer, ticket-printer and remaining groups and installs the key
 * filter. It then fills them: load() reads from DbSetUp, and loadTicketPrinter() reads from the
 * ini file. The first show queues FormActivate, which reads the update flag and focuses the
 * reader. btnApplyClick gathers every box into a SetupForm and has CheckSetupForm validate it. It
 * confirms a change of member-number width, writes the ini settings and only then posts the setup
 * row. done() writes the update flag on every close.
 */
#include "setup/uSetup.h"

#include "attendance/ticketprintsettings.h"
#include "common/appconfig.h"
#include "common/appstate.h"
#include "common/prompt.h"
#include "data/dm.h"
#include "setup/setupcheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Editable list with NoInsert: text typed by the user stays as edit text without joining the
// items, so currentText() returns exactly what was typed.
QComboBox* listBox(QWidget* parent, const char* name, const QStringList& items)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    return box;
}

// Named line edit capped at `width` pixels, 60 unless given.
QLineEdit* edit(QWidget* parent, const char* name, int width = 60)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setMaximumWidth(width);
    return box;
}

// A box followed by its unit ("%", "일", "자리").
QWidget* withUnit(QWidget* parent, QWidget* box, const QString& unit)
{
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    // Zero margins keep the row aligned with the form's other fields; the trailing stretch keeps
    // box and unit together on the left.
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(box);
    h->addWidget(new QLabel(unit, row));
    h->addStretch();
    return row;
}

} // namespace

TFrmSetup::TFrmSetup(TDm& dm, QWidget* parent)
    : QDialog(parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("FrmSetup"));
    setWindowTitle(QStringLiteral("기초설정"));
    // One port list serves both cbPort and cbPort2: the names from PortNames() followed by each
    // serial device found present.
    QStringList ports = PortNames();
    for (const QString& device : SerialDevicesPresent())
        ports << device;

    auto* readerGroup = new QGroupBox(QStringLiteral("리더기 설정"), this);
    cbReader = listBox(readerGroup, "cbReader", ReaderKinds());
    cbPort = listBox(readerGroup, "cbPort", ports);
    edReadStart = edit(readerGroup, "edReadStart", 40);
    edReadEnd = edit(readerGroup, "edReadEnd", 40);
    auto* digits = new QWidget(readerGroup);
    {
        auto* h = new QHBoxLayout(digits);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(edReadStart);
        h->addWidget(new QLabel(QStringLiteral("부터"), digits));
        h->addWidget(edReadEnd);
        h->addWidget(new QLabel(QStringLiteral("자리"), digits));
        h->addStretch();
    }
    // The digits row shows edReadStart and edReadEnd side by side; their values reach the setup
    // row's ReadStart and ReadEnd fields.
    auto* readerForm = new QFormLayout(readerGroup);
    readerForm->addRow(QStringLiteral("종  류"), cbReader);
    readerForm->addRow(QStringLiteral("사용포트"), cbPort);
    readerForm->addRow(QStringLiteral("유효자리"), digits);

    auto* printerGroup = new QGroupBox(QStringLiteral("영수증 프린터 / 발신자표시(CID) 설정"), this);
    cbPrinter = listBox(printerGroup, "cbPrinter", PrinterKinds());
    cbPort2 = listBox(printerGroup, "cbPort2", ports);
    auto* printerForm = new QFormLayout(printerGroup);
    printerForm->addRow(QStringLiteral("종  류"), cbPrinter);
    printerForm->addRow(QStringLiteral("사용포트"), cbPort2);

    edCashRate = edit(this, "edCashRate");
    edCreditRate = edit(this, "edCreditRate");
    edBirthChk = edit(this, "edBirthChk");
    edBackupChk = edit(this, "edBackupChk");
    // Its state is read from and written to the PrinterUse field of the setup row, whatever its
    // caption says.
    chkPrinterUse = new QCheckBox(QStringLiteral("일일중복방문 허용"), this);
    chkPrinterUse->setObjectName(QStringLiteral("chkPrinterUse"));
    edBackupPath = new QLineEdit(this);
    edBackupPath->setObjectName(QStringLiteral("edBackupPath"));
    btnBackupPath = new QPushButton(QStringLiteral("..."), this);
    btnBackupPath->setObjectName(QStringLiteral("btnBackupPath"));
    // Not auto-default, so Enter does not click this button; Enter is left to eventFilter, which
    // moves the focus on.
    btnBackupPath->setAutoDefault(false);
    auto* pathRow = new QWidget(this);
    {
        auto* h = new QHBoxLayout(pathRow);
        h->setContentsMargins(0, 0, 0, 0);
        // Stretch factor 1 gives the path edit all the width the "..." button does not need.
        h->addWidget(edBackupPath, 1);
        h->addWidget(btnBackupPath);
    }
    chkAutoUpdate = new QCheckBox(QStringLiteral("온라인 버전 확인후 자동업데이트 실행"), this);
    chkAutoUpdate->setObjectName(QStringLiteral("chkAutoUpdate"));
    auto* other = new QFormLayout;
    other->addRow(QStringLiteral("현금 적립율"), withUnit(this, edCashRate, QStringLiteral("%")));
    other->addRow(QStringLiteral("카드적립율"), withUnit(this, edCreditRate, QStringLiteral("%")));
    other->addRow(QStringLiteral("생일 체크 기간"), withUnit(this, edBirthChk, QStringLiteral("일")));
    other->addRow(QStringLiteral("자료 백업 주기"), withUnit(this, edBackupChk, QStringLiteral("일")));
    other->addRow(QString(), chkPrinterUse);
    other->addRow(QStringLiteral("백업경로"), pathRow);
    other->addRow(QString(), chkAutoUpdate);

    btnApply = new QPushButton(QStringLiteral("적용"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnApply->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    // Apply may accept and Cancel rejects; both end in done(), so the update flag is written
    // either way.
    connect(btnApply, &QPushButton::clicked, this, &TFrmSetup::btnApplyClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnBackupPath, &QPushButton::clicked, this, &TFrmSetup::btnBackupPathClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnApply);
    buttons->addWidget(btnCancel);

    auto* root = new QVBoxLayout(this);
    root->addWidget(readerGroup);
    root->addWidget(printerGroup);
    // ticketGroup() must run before the filter loop below, because it is what creates the
    // cbTicket* and edTicket* pointers that the loop dereferences.
    root->addWidget(ticketGroup());
    root->addLayout(other);
    root->addLayout(buttons);

    // Enter moves on; in the edits the arrows move back and forth.
    for (QWidget* w : std::initializer_list<QWidget*> { cbReader, cbPort, edReadStart, edReadEnd, cbPrinter,
             cbPort2, cbTicketOutput, cbTicketQueue, edTicketWidth, edTicketHeight, cbTicketFont,
             cbTicketDevice, cbTicketBaud, edTicketTimeout, edCashRate, edCreditRate, edBirthChk, edBackupChk,
             chkPrinterUse, edBackupPath, chkAutoUpdate })
        w->installEventFilter(this);
    // Key presses in an editable combo land in its inner line edit, so the filter is installed
    // there too; eventFilter treats those inner edits as combos, so only Enter moves on and the
    // arrows still step through the list.
    for (QComboBox* box : { cbReader, cbPort, cbPrinter, cbPort2, cbTicketDevice })
        box->lineEdit()->installEventFilter(this);
    // Setup-row fields first, then the ini ticket section; loadTicketPrinter also sets which
    // ticket boxes are enabled.
    load();
    loadTicketPrinter();
}

// Builds the ticket-printer group. Output, queue, font and baud are fixed lists; only the device
// is editable, so a device path not found present can be typed in.
QWidget* TFrmSetup::ticketGroup()
{
    auto* group = new QGroupBox(QStringLiteral("입장권 프린터 설정"), this);
    auto fixedList = [group](const char* name) {
        auto* box = new QComboBox(group);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    cbTicketOutput = fixedList("cbTicketOutput");
    // Item order matters: index 0 is the print queue and index 1 is ESC/POS, and
    // ticketOutputChanged, loadTicketPrinter and btnApplyClick all test currentIndex() == 1.
    cbTicketOutput->addItem(QStringLiteral("프린터(인쇄 대기열)"));
    cbTicketOutput->addItem(QStringLiteral("영수증 프린터 장치(ESC/POS)"));
    cbTicketQueue = fixedList("cbTicketQueue");
    // The first entry carries an empty queue name meaning the system default; btnApplyClick reads
    // the queue from item data, and skips this entry when listing t.queues.
    cbTicketQueue->addItem(QStringLiteral("(기본 프린터)"), QString());
    for (const QString& queue : QPrinterInfo::availablePrinterNames())
        cbTicketQueue->addItem(queue, queue);
    edTicketWidth = edit(group, "edTicketWidth", 50);
    edTicketHeight = edit(group, "edTicketHeight", 50);
    edTicketTimeout = edit(group, "edTicketTimeout", 70);
    // Six characters at most for paper width, height and timeout.
    for (QLineEdit* box : { edTicketWidth, edTicketHeight, edTicketTimeout })
        box->setMaxLength(6);
    cbTicketFont = fixedList("cbTicketFont");
    // Only fixed-pitch families are offered; a stored font outside this list is added back by
    // loadTicketPrinter.
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        if (QFontDatabase::isFixedPitch(family))
            cbTicketFont->addItem(family);
    }
    cbTicketDevice = listBox(group, "cbTicketDevice", TicketDevicesPresent());
    // Device paths are limited to 255 characters.
    cbTicketDevice->lineEdit()->setMaxLength(255);
    cbTicketBaud = fixedList("cbTicketBaud");
    cbTicketBaud->addItems(TicketBaudRates());

    auto* paper = new QWidget(group);
    {
        auto* h = new QHBoxLayout(paper);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(edTicketWidth);
        h->addWidget(new QLabel(QStringLiteral("x"), paper));
        h->addWidget(edTicketHeight);
        h->addWidget(new QLabel(QStringLiteral("mm"), paper));
        h->addStretch();
    }
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("출력 방식"), cbTicketOutput);
    form->addRow(QStringLiteral("프린터"), cbTicketQueue);
    form->addRow(QStringLiteral("용지 크기"), paper);
    form->addRow(QStringLiteral("글꼴"), cbTicketFont);
    form->addRow(QStringLiteral("장치"), cbTicketDevice);
    form->addRow(QStringLiteral("통신 속도"), withUnit(group, cbTicketBaud, QStringLiteral("bps")));
    form->addRow(QStringLiteral("응답 대기"), withUnit(group, edTicketTimeout, QStringLiteral("밀리초")));
    // Connected only after every item is added, so filling the lists triggers no call;
    // loadTicketPrinter calls ticketOutputChanged itself.
    connect(cbTicketOutput, &QComboBox::currentIndexChanged, this, &TFrmSetup::ticketOutputChanged);
    return group;
}

// Shows this desk's [TicketPrinter]; a stored queue or font not present here
// stays in its list so that it is kept unless the desk picks another.
void TFrmSetup::loadTicketPrinter()
{
    // Reads the [TicketPrinter] settings of the ini file at IniPath().
    const TicketPrinterSettings t = TicketPrinterSettings::Load(IniPath());
    // EscPos selects index 1; any other output value selects the print queue.
    cbTicketOutput->setCurrentIndex(t.output == TicketPrinterSettings::Output::EscPos ? 1 : 0);
    // A stored queue that is not installed here is appended with itself as data, so the findData
    // below always finds it and Apply keeps it. An empty queue matches the default entry's empty
    // data.
    if (cbTicketQueue->findData(t.queue) < 0)
        cbTicketQueue->addItem(t.queue, t.queue);
    cbTicketQueue->setCurrentIndex(cbTicketQueue->findData(t.queue));
    edTicketWidth->setText(QString::number(t.paperWidthMm));
    edTicketHeight->setText(QString::number(t.paperHeightMm));
    // The same for the font: a stored family that is missing or not fixed-pitch is appended, then
    // selected.
    if (cbTicketFont->findText(t.fontFamily) < 0)
        cbTicketFont->addItem(t.fontFamily);
    cbTicketFont->setCurrentIndex(cbTicketFont->findText(t.fontFamily));
    cbTicketDevice->setEditText(t.device);
    // The baud is matched as text; a stored rate absent from TicketBaudRates(), e.g. 14400, is
    // appended and selected.
    const QString baud = QString::number(t.baud);
    if (cbTicketBaud->findText(baud) < 0)
        cbTicketBaud->addItem(baud);
    cbTicketBaud->setCurrentIndex(cbTicketBaud->findText(baud));
    edTicketTimeout->setText(QString::number(t.timeoutMs));
    // setCurrentIndex emits nothing when the index stays 0, so the enabled states are set
    // explicitly here.
    ticketOutputChanged();
}

// A queue for printing through the desktop, a device and its speed for raw printing.
void TFrmSetup::ticketOutputChanged()
{
    // Queue for printing through the desktop, device and speed for ESC/POS; paper size, font and
    // timeout stay enabled in both modes.
    const bool escPos = cbTicketOutput->currentIndex() == 1;
    cbTicketQueue->setEnabled(!escPos);
    cbTicketDevice->setEnabled(escPos);
    cbTicketBaud->setEnabled(escPos);
}

// Fills the setup boxes from DbSetUp's current row; when the dataset is inactive or empty, every
// box gets its default.
void TFrmSetup::load()
{
    Dataset* s = m_dm.DbSetUp;
    const bool row = s->isActive() && !s->isEmpty();
    // A value that is blank after trimming takes the default, e.g. a Port of "  " shows as "NONE".
    auto text = [&](const char* field, const QString& def) {
        const QString v = row ? s->asString(QLatin1String(field)).trimmed() : QString();
        return v.isEmpty() ? def : v;
    };
    // A null field takes the default; otherwise the float is truncated, e.g. 5.9 gives 5.
    auto number = [&](const char* field, int def) {
        return row && !s->isNull(QLatin1String(field)) ? static_cast<int>(s->asFloat(QLatin1String(field)))
                                                       : def;
    };
    cbReader->setEditText(text("Reader", QStringLiteral("KBWedge")));
    cbPort->setEditText(text("Port", QStringLiteral("NONE")));
    edReadStart->setText(QString::number(number("ReadStart", 1)));
    // Kept so that btnApplyClick can tell whether the member-number width changed.
    m_storedReadEnd = number("ReadEnd", 5);
    edReadEnd->setText(QString::number(m_storedReadEnd));
    // With no row both rates show RateText(0).
    edCashRate->setText(RateText(row ? s->asFloat(QStringLiteral("CashRate")) : 0));
    edCreditRate->setText(RateText(row ? s->asFloat(QStringLiteral("CreditRate")) : 0));
    cbPrinter->setEditText(text("Printer", QStringLiteral("NONE")));
    cbPort2->setEditText(text("Port2", QStringLiteral("NONE")));
    edBirthChk->setText(QString::number(number("BirthChk", 1)));
    edBackupChk->setText(QString::number(number("BackupChk", 0)));
    // Unchecked when there is no row.
    chkPrinterUse->setChecked(row && s->asBoolean(QStringLiteral("PrinterUse")));
    // The stored setting goes through ResolveBackupSetting and shows with native separators;
    // btnApplyClick reverses both steps.
    edBackupPath->setText(QDir::toNativeSeparators(ResolveBackupSetting(text("BackupPath", QString()))));
}

// m_activated lets only the first show queue FormActivate. A zero-delay timer runs it after the
// show has been processed, so the focus lands on a visible window.
void TFrmSetup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_activated) {
        m_activated = true;
        QTimer::singleShot(0, this, &TFrmSetup::FormActivate);
    }
}

void TFrmSetup::FormActivate()
{
    // Checked only when the stored flag is exactly 1.
    chkAutoUpdate->setChecked(ReadAutoUpdate(IniPath()) == 1);
    cbReader->setFocus();
    // Set last, so activated() is true only after the flag and focus are in place.
    m_formActivated = true;
}

bool TFrmSetup::eventFilter(QObject* watched, QEvent* event)
{
    // Return or Enter in any filtered widget moves to the next child. Up and Down move back and
    // forth only in plain line edits, so combos and check boxes keep their arrow keys. Returning
    // true consumes the key.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // A line edit whose parent is a QComboBox is a combo's inner editor and does not count as
        // an edit.
        const bool inEdit = qobject_cast<QLineEdit*>(watched) && !qobject_cast<QComboBox*>(watched->parent());
        if (key == Qt::Key_Return || key == Qt::Key_Enter || (inEdit && key == Qt::Key_Down)) {
            focusNextChild();
            return true;
        }
        if (inEdit && key == Qt::Key_Up) {
            focusPreviousChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Maps the field name reported by CheckSetupForm to its box, matched case-sensitively; an unknown
// name gives null and the focus is left where it is.
QWidget* TFrmSetup::boxOf(const QString& field) const
{
    const std::pair<const char*, QWidget*> boxes[]
        = { { "Reader", cbReader }, { "Port", cbPort }, { "ReadStart", edReadStart },
              { "ReadEnd", edReadEnd }, { "CashRate", edCashRate }, { "CreditRate", edCreditRate },
              { "Printer", cbPrinter }, { "Port2", cbPort2 }, { "BirthChk", edBirthChk },
              { "BackupChk", edBackupChk }, { "BackupPath", edBackupPath }, { "TicketQueue", cbTicketQueue },
              { "TicketWidth", edTicketWidth }, { "TicketHeight", edTicketHeight },
              { "TicketFont", cbTicketFont }, { "TicketDevice", cbTicketDevice },
              { "TicketBaud", cbTicketBaud }, { "TicketTimeout", edTicketTimeout } };
    for (const auto& [name, box] : boxes) {
        if (field == QLatin1String(name))
            return box;
    }
    return nullptr;
}

void TFrmSetup::btnBackupPathClick()
{
    const QString folder = ChooseFolder(QStringLiteral("백업경로"), edBackupPath->text());
    // An empty result means the chooser was cancelled, so the typed path stays.
    if (!folder.isEmpty())
        edBackupPath->setText(QDir::toNativeSeparators(folder));
}

void TFrmSetup::btnApplyClick()
{
    SetupForm form;
    form.reader = cbReader->currentText();
    form.port = cbPort->currentText();
    form.readStart = edReadStart->text();
    form.readEnd = edReadEnd->text();
    form.cashRate = edCashRate->text();
    form.creditRate = edCreditRate->text();
    form.printer = cbPrinter->currentText();
    form.port2 = cbPort2->currentText();
    form.birthChk = edBirthChk->text();
    form.backupChk = edBackupChk->text();
    // Stored with '/' separators whatever the edit shows.
    form.backupPath = QDir::fromNativeSeparators(edBackupPath->text());
    form.printerUse = chkPrinterUse->isChecked();
    TicketPrinterForm& t = form.ticket;
    t.escPos = cbTicketOutput->currentIndex() == 1;
    // The item data, not the caption, so the default entry gives an empty queue name.
    t.queue = cbTicketQueue->currentData().toString();
    t.paperWidth = edTicketWidth->text();
    t.paperHeight = edTicketHeight->text();
    t.font = cbTicketFont->currentText();
    t.device = cbTicketDevice->currentText();
    t.baud = cbTicketBaud->currentText();
    t.timeout = edTicketTimeout->text();
    t.queues.clear();
    // From index 1: every named queue in the list, including a stored one kept by
    // loadTicketPrinter.
    for (int i = 1; i < cbTicketQueue->count(); ++i)
        t.queues << cbTicketQueue->itemData(i).toString();
    t.fonts.clear();
    for (int i = 0; i < cbTicketFont->count(); ++i)
        t.fonts << cbTicketFont->itemText(i);

    // Validates against the ini file and App::DataPath; the result carries the message, the
    // offending field, the parsed row and the ticket settings.
    SetupCheck check = CheckSetupForm(form, IniPath(), App::DataPath);
    // A missing backup folder may be created and checked again. If the user declines or creation
    // fails, the message is cleared and the flag stays set, so the code below only focuses the
    // path and stops without a warning. A different message after a recheck falls through to the
    // warning.
    if (check.backupFolderMissing) {
        if (AskYesNo(check.message + QStringLiteral("\r\r만들까요?"))
            && MakeOwnerOnlyFolder(check.row.backupPath))
            check = CheckSetupForm(form, IniPath(), App::DataPath);
        else
            check.message.clear();
        if (check.message.isEmpty() && check.backupFolderMissing) {
            edBackupPath->setFocus();
            return;
        }
    }
    // Any other failure: warn, focus the box named by check.field, save nothing.
    if (!check.message.isEmpty()) {
        ShowWarning(check.message);
        if (QWidget* box = boxOf(check.field))
            box->setFocus();
        return;
    }
    // The width of member numbers: numbers already given keep theirs.
    const qint64 members = m_dm.database().rowCount(QStringLiteral("GoMast"));
    // Asks only when the width differs from the loaded one and GoMast has rows, with No as the
    // default. For example a stored 5, a new 6 and 120 members show 5, 6 and 120; No returns focus
    // to edReadEnd without saving.
    if (check.row.readEnd != m_storedReadEnd && members > 0
        && !AskYesNoDefaultNo(
            QStringLiteral("회원번호 자리수를 %1자리에서 %2자리로 바꿉니다.\r이미 등록된 회원 %3명의 "
                           "번호는 바뀌지 않아 카드의 번호와 맞지 않을 수 있습니다.\r\r바꾸시겠습니까?")
                .arg(m_storedReadEnd)
                .arg(check.row.readEnd)
                .arg(members))) {
        edReadEnd->setFocus();
        return;
    }
    // The ini settings are written first; if either write fails, the row is not posted and the
    // dialog stays open. Short-circuiting skips the ticket save when the port mappings fail.
    if (!WritePortMappings(IniPath(), check) || !check.ticket.Save(IniPath())) {
        ShowError(QStringLiteral("설정을 저장할 수 없습니다.\r%1").arg(QDir::toNativeSeparators(IniPath())));
        return;
    }

    Dataset* s = m_dm.DbSetUp;
    const SetupRow& r = check.row;
    try {
        // The first Apply on an empty table creates the row; later ones edit it.
        if (s->isEmpty())
            s->append();
        else
            s->edit();
        s->setValue(QStringLiteral("Reader"), r.reader);
        s->setValue(QStringLiteral("Port"), r.port);
        s->setValue(QStringLiteral("ReadStart"), r.readStart);
        s->setValue(QStringLiteral("ReadEnd"), r.readEnd);
        s->setValue(QStringLiteral("CashRate"), r.cashRate);
        s->setValue(QStringLiteral("CreditRate"), r.creditRate);
        s->setValue(QStringLiteral("Printer"), r.printer);
        s->setValue(QStringLiteral("Port2"), r.port2);
        s->setValue(QStringLiteral("BirthChk"), r.birthChk);
        s->setValue(QStringLiteral("BackupChk"), r.backupChk);
        s->setValue(QStringLiteral("PrinterUse"), r.printerUse);
        s->setValue(QStringLiteral("BackupPath"), BackupSettingFor(r.backupPath));
        // BackupDate is set only while blank, so an existing date is never moved; a new row starts
        // from today.
        if (s->asString(QStringLiteral("BackupDate")).trimmed().isEmpty())
            s->setValue(
                QStringLiteral("BackupDate"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        s->post();
    } catch (const DbError& e) {
        // Leaves the dataset browsing again after a failed write; the dialog stays open for
        // another try.
        if (s->state() != Dataset::State::Browse)
            s->cancel();
        ShowError(e.message());
        return;
    }
    // Closes only after the row was posted.
    accept();
}

void TFrmSetup::done(int result)
{
    // Runs on Apply, Cancel and any other close, so the update flag is written even when the rest
    // was cancelled.
    WriteAutoUpdate(IniPath(), chkAutoUpdate->isChecked() ? 1 : 0);
    QDialog::done(result);
}

void OpenSetup(QWidget* owner)
{
    // Without the data module no dialog opens.
    if (!Dm)
        return;
    // Stack-owned and modal; it is destroyed when exec() returns.
    TFrmSetup w(*Dm, owner);
    w.exec();
}
