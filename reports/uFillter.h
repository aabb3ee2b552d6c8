#pragma once
// "조건지정 [ <column> ]": the two ends of a range condition on one column of
// the report window.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TFrmFillter : public QDialog {
    Q_OBJECT
public:
    // `check` judges the two texts and returns an error text ("" = good); a
    // refused range keeps the dialog open.
    TFrmFillter(const QString& caption, const QString& startText,
        std::function<QString(QString, QString)> check, QWidget* parent = nullptr);

    QLineEdit* edtStart = nullptr; // "시작 조건"
    QLineEdit* edtEnd = nullptr; // "종료 조건"
    QPushButton* btnOk = nullptr; // "적용"
    QPushButton* btnCancel = nullptr;

    void btnOkClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<QString(QString, QString)> m_check;
};
