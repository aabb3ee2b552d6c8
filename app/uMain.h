#pragma once
// The main window: background picture, status bar and the main menu. It
// dispatches menu commands, enables them by the signed-in user's level, and
// records the session end when it closes.
//
// Every menu item is a QAction named after the item ("menuCustomer") with the
// dynamic properties "tag" (permission tag: 1..3 follow the level, 4 never
// changes, 0 for separators) and "available" (false while the command's
// window is not part of the program yet; such an item stays disabled).

#include <QList>
#include <QMainWindow>
#include <QString>
#include <functional>

class QAction;
class QLabel;
class QMenu;

// Threshold of the level rule: 2 for "기능제한", 3 for "최소권한", 1 for
// anything else. An item with a tag below 4 is enabled when its tag is not
// below the threshold.
int LevelThreshold(const QString& level);

// Text of a menu item whose window is not available yet.
QString NotAvailableText();

class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget* parent = nullptr);
    ~TFrmMain() override;

    // Menu item (or sub-menu) by name; null when unknown.
    QAction* menuItem(const QString& name) const;
    // Every action of the menu tree in menu order, depth first: top-level menus,
    // their items, separators and sub-menus.
    QList<QAction*> menuActions() const;
    // Status-bar panel 1..8.
    QLabel* panel(int number) const;
    // True when the background came from "pic/main.jpg".
    bool backgroundFromFile() const;
    bool firstActivationDone() const { return m_activated; }

    // Panels 2 and 4 show the user and level; items enabled by the level rule.
    void EnableMenusByLevel();

    // First activation: closes the window when nobody signed in, else finishes
    // the set-up. Runs once.
    void FormActivate();

    // Commands.
    void menuLogOffClick();
    void menuQuitClick();
    void menuManagerClick();
    void menuUserClick();
    void menuAboutClick();
    void menuHelpClick();
    void menuUpdateClick();
    void menuNoneVisitListxDayClick();
    // "방문자료 삭제", "등록자료 삭제", "일일입장 삭제", "판매자료 삭제" by item name.
    void ClearPeriodData(const QString& itemName);
    void menuClearCustomerPayClick();
    // Report start: period dialog when the report needs one, report parameters,
    // then the report window.
    void StartReport(int code, int days = 0);

    // The separate update program beside the executable ("vigorant-update");
    // a test may point it elsewhere (empty: back to the default).
    static QString updateUtilityPath();
    static void setUpdateUtilityPath(const QString& path);

Q_SIGNALS:
    // The window closed; the session is over.
    void closed();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Kind { Builtin, Registered, Report, Container };
    QMenu* addMenu(QMenu* parent, const QString& caption, const QString& name, int tag);
    QAction* addItem(QMenu* menu, const QString& caption, const QString& name, int tag, Kind kind);
    void addReport(QMenu* menu, const QString& caption, const QString& name, int code, int days = 0);
    void addSeparator(QMenu* menu);
    void buildMenu();
    void buildStatusBar();
    bool refreshAvailable(QAction* action);
    void runRegistered(const QString& name);
    void runGuarded(const std::function<void()>& command);
    void scheduleActivation();
    void refreshCaption();

    class Background;
    Background* m_background = nullptr;
    QList<QLabel*> m_panels;
    bool m_activated = false;
    bool m_activationQueued = false;
    bool m_closed = false;
};

// The main window while it exists.
extern TFrmMain* FrmMain;
