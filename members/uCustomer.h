#pragma once
// The member window, the front-desk screen: every member in a grid, the
// current member's details, photo and history, the counters, the commands
// on the current member, and the card reader and caller-ID device. It keeps
// no data of its own: the grids show the data module's tables, and the
// current row of Dm->DbGomast is the current member for every command.

#include <QDialog>
#include <QPointer>

#include <functional>

class DbGrid;
class DeskDevices;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QWidget;
class WedgeBuffer;

// The windows of other subsystems that the member window opens, joined at
// start-up (app/commands.cpp). A command whose entry is not set stays disabled.
struct CustomerWindowEntries {
    // "방문": check-in of the current member (birthday greeting, then the
    // dispatch on the member kind).
    std::function<void(QWidget* owner)> checkIn;
    std::function<void(QWidget* owner)> dayTicket; // "티켓2"
    std::function<void(QWidget* owner)> registration; // "등록3"
    std::function<void(QWidget* owner)> productSale; // "판매4"
    std::function<void(QWidget* owner)> payment; // "입금5"
    // Edit / delete of the current registration or coupon sale (the question
    // is asked by the member window before a delete).
    std::function<void(QWidget* owner)> editRegistration;
    std::function<void(QWidget* owner)> deleteRegistration;
    std::function<void(QWidget* owner)> editCoupon;
    std::function<void(QWidget* owner)> deleteCoupon;
    // "문자 보내기": mobile number parts and name of the current member.
    std::function<void(QWidget* owner, const QString& area, const QString& exchange, const QString& line,
        const QString& name)>
        sendSms;
    std::function<void(QWidget* owner, int driver)> capture; // "캠"
    std::function<void(QWidget* owner)> clearLockerNumber; // "라카 번호 삭제"
    // The locker maps: a side's map is built into its tab page when the window
    // is created (women: the women's side) and set up again, on its first page,
    // each time the window becomes active.
    std::function<void(QWidget* page, bool women)> lockerMap;
    std::function<void(QWidget* page)> lockerMapActivate;
};
CustomerWindowEntries& CustomerEntries();

// Chooses the picture file for "사진" (empty: cancelled); replaceable for tests.
using PhotoFileChooser = std::function<QString(QWidget* parent)>;
void SetPhotoFileChooser(PhotoFileChooser chooser); // empty: the file dialog

enum class PhotoImport { Saved, Unsupported, Failed };
// Stores a BMP (converted to JPEG) or JPEG file as the photo file `target`;
// any other picture is refused and nothing is stored.
PhotoImport ImportPhotoFile(const QString& source, const QString& target, QString* error = nullptr);

class TFrmCustomer : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCustomer(QWidget* parent = nullptr);
    ~TFrmCustomer() override;

    QTabWidget* pgMain = nullptr;
    QWidget* tsCustomer = nullptr; // "회원정보"
    QWidget* tsRacaMan = nullptr; // "남성 라카 관리 "
    QWidget* tsRacaWoman = nullptr; // "여성 라카 관리"

    DbGrid* DBGridCust = nullptr;
    DbGrid* DBGridVisit = nullptr;
    DbGrid* DBGridProReg = nullptr;
    DbGrid* DBGridSales = nullptr;
    DbGrid* DBGridCoupon = nullptr;
    DbGrid* DBGridTicket = nullptr;
    DbGrid* DBGridLocker = nullptr;
    QTabWidget* pgHistory = nullptr;
    QSplitter* spBottom = nullptr;

    QLabel* lblTotal = nullptr;
    QCheckBox* chkCount = nullptr;
    QLabel* lblPeriod = nullptr;
    QLabel* lblCoupon = nullptr;

    QPushButton* btnNew = nullptr; // "신규"
    QPushButton* btnEdit = nullptr; // "수정"
    QPushButton* btnDelete = nullptr; // "삭제"
    QPushButton* btnFind = nullptr; // "찾기"
    QPushButton* btnVisit = nullptr; // "방문"
    QPushButton* btnTicket = nullptr; // "티켓2"
    QPushButton* btnRegistry = nullptr; // "등록3"
    QPushButton* btnSale = nullptr; // "판매4"
    QPushButton* btnInpay = nullptr; // "입금5"
    QPushButton* btnClose = nullptr; // "닫기"
    QLabel* imgBanner[3] = {};

    QLabel* imgPhoto = nullptr;
    QPushButton* btnPhoto = nullptr; // "사진"
    QPushButton* btnCam = nullptr; // "캠"
    QPushButton* btnPhotoDelete = nullptr; // "삭제"
    QPushButton* btnCloth = nullptr; // "대/반"

    QMenu* PopupMenu = nullptr;
    QAction* mnuSortGono = nullptr;
    QAction* mnuSortName = nullptr;
    QAction* mnuSms = nullptr;
    QAction* mnuRacaDelete = nullptr;

    DeskDevices* devices() const { return m_devices; }
    // The detail box of a member field ("Name", "OutPay", ...).
    QLineEdit* detailBox(const QString& field) const;

    void btnNewClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnFindClick();
    void btnVisitClick();
    void btnTicketClick();
    void btnRegistryClick();
    void btnSaleClick();
    void btnInpayClick();
    void btnPhotoClick();
    void btnCamClick();
    void btnPhotoDeleteClick();
    void btnClothClick();
    void chkCountClick();
    void mnuSortGonoClick();
    void mnuSortNameClick();
    void mnuSmsClick();
    void mnuRacaDeleteClick();

    // The start-of-activation work (also run when the window becomes active).
    void FormActivate();
    void RefreshCounters();
    // Applies the permission table for App::CurrentLevel.
    void ApplyPermissions();
    // A member number from a card: look-up, then check-in or the new-member
    // question. `serial`: read by a serial reader (message wording).
    void CardNumberRead(const QString& number, bool serial);
    // A caller-ID message's number (empty: six digits or fewer).
    void CallReceived(const QString& number);
    // The grid whose commands "수정" and "삭제" act on.
    DbGrid* focusedGrid() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    void buildUi();
    QWidget* buildDetailPanel();
    void setupGrid(DbGrid* grid, const QString& name, const QString& section);
    void currentMemberChanged();
    void showPhoto();
    QString photoFile() const;
    void updateBanners();
    void saveLayouts();
    void restoreLayouts();
    bool memberPresent() const;
    bool gridHasRows(DbGrid* grid) const;
    void afterMemberRowsChanged();
    // Runs a command with the error shown to the user; activation work that
    // arrives meanwhile waits until it ends.
    void runCommand(const std::function<void()>& command);
    void openDevices();
    void enable(QPushButton* button, bool available, bool permitted);

    QList<QPair<DbGrid*, QString>> m_layoutGrids;
    QList<QPair<QString, QLineEdit*>> m_details;
    QPlainTextEdit* m_memo = nullptr;
    QPointer<DbGrid> m_focusGrid;
    DeskDevices* m_devices = nullptr;
    WedgeBuffer* m_wedge = nullptr;
    QString m_reader;
    int m_readStart = 1;
    int m_readEnd = 0;
    int m_busy = 0;
    int m_storedVisitWidth = 0; // from the settings, applied at the first resize
    void applyVisitGridWidth();
    bool m_activationPending = false;
    bool m_firstActivation = true;
    bool m_showBanners = false;
    QString m_shownPhoto;
};

// The member window while it is open.
extern TFrmCustomer* FrmCustomer;

// "회원 관리": creates the member window, shows it modally and frees it.
void OpenCustomer(QWidget* owner);
