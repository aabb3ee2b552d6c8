#pragma once
// The report window: the result of one report with its conditions and sort,
// printing, export and the mailing commands.

#include "data/dm.h"
#include "data/query.h"
#include "reports/reportservice.h"

#include <QDialog>
#include <functional>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTableView;
class QueryModel;

// The windows the mailing commands open with the mailing list in DmQuery;
// the messaging subsystem fills these in. A command without a window stays
// disabled.
struct MailingWindows {
    std::function<void(QWidget* owner, Query& list)> sms; // "슈어엠 문자 보내기", "메세지"
    std::function<void(QWidget* owner, Query& list)> email; // "이메일 발송"
    std::function<void(QWidget* owner, Query& list)> labels; // "우편라벨 인쇄"
};
MailingWindows& ReportMailingWindows();

// Where "저장" and "출력" go: replaceable so tests choose the file and skip
// the preview. Empty: the save dialog and the print preview.
struct AnalyzeOutput {
    std::function<QString(QWidget* owner, QString* filter)> saveFileName;
    std::function<void(class PageDocument& doc, const QString& title, QWidget* owner)> preview;
};
AnalyzeOutput& ReportOutput();
// "저장" of a listed table: asks for the file and type, appends the type's
// extension when missing and writes the file; errors are shown.
void SaveReportTable(QWidget* owner, const ReportTable& table, const QString& title);
// "출력": the print preview of a document (or the test's replacement).
void ShowPreview(class PageDocument& doc, const QString& title, QWidget* owner);

class TFrmAnalyze : public QDialog {
    Q_OBJECT
public:
    TFrmAnalyze(TDm& dm, const ReportRequest& request, const QString& caption, QWidget* parent = nullptr);
    ~TFrmAnalyze() override;

    QPushButton* btnMessage = nullptr; // "메세지"
    QPushButton* btnSave = nullptr; // "저장"
    QPushButton* btnPrint = nullptr; // "출력"
    QPushButton* btnQuit = nullptr; // "닫기"
    QLabel* lblCount = nullptr; // row count after "자료수:"
    QLabel* lblPeriod = nullptr;
    QTableView* Grid = nullptr;
    QListWidget* lstFilter = nullptr; // conditions in force
    QListWidget* lstSort = nullptr; // sort in force
    QMenu* PopupMenu = nullptr;
    QAction* mnuFilter = nullptr; // "조건지정"
    QAction* mnuClearFilter = nullptr; // "조건 해제"
    QMenu* mnuSort = nullptr; // "자료정렬"
    QAction* mnuAsc = nullptr;
    QAction* mnuDesc = nullptr;
    QAction* mnuHide = nullptr; // "선택필드 숨기기"
    QAction* mnuShowAll = nullptr; // "숨긴필드 보이기"
    QMenu* mnuMessage = nullptr; // "메세지 발송"
    QAction* mnuSms = nullptr;
    QAction* mnuCroshot = nullptr;
    QAction* mnuEmail = nullptr;
    QAction* mnuLabel = nullptr;

    TMyCollection ReportFilters;

    // Builds and opens the result with the conditions and sort in force and
    // refreshes the grid; a refused request or an engine error is shown.
    void OpenReport();
    const ReportRequest& request() const { return m_request; }
    const ReportStatement& statement() const { return *m_statement; }
    ReportTable visibleTable() const; // rows with the grid's visible columns, in grid order

    void mnuFilterClick();
    void mnuClearFilterClick();
    void mnuSortClick(bool descending);
    void mnuHideClick();
    void mnuShowAllClick();
    void btnMessageClick();
    void mnuEmailClick();
    void mnuLabelClick();
    void btnSaveClick();
    void btnPrintClick();
    // Ctrl+Enter on report 101: the member entry window for the row's member.
    void GridCtrlEnter();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void refreshGrid();
    void rewriteFilterList();
    void runMailing(const std::function<void(QWidget*, Query&)>& window);
    QString layoutSection() const;

    TDm& m_dm;
    Query& m_query;
    ReportRequest m_request;
    const ReportStatement* m_statement;
    QueryModel* m_model = nullptr;
    QStringList m_userHidden;
    bool m_layoutLoaded = false;
};

// Shows the report window modally for the request and frees it.
void OpenAnalyze(QWidget* owner, TDm& dm, const ReportRequest& request, const QString& caption);

// The opener every report command of the main menu ends with; `current`
// gives the parameters the command set.
std::function<void(QWidget*, const QString&)> ReportCommand(std::function<ReportRequest()> current);
