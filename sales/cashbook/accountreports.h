#pragma once
// The cash book's three A4 reports: "현금 출납부", "계정별 합계" and
// "계정별 원장", as page documents of the print layer.

#include "reports/printlayer.h"
#include "sales/cashbook/cashbook.h"

#include <QDateTime>
#include <memory>

enum class AccountReportKind { CashBook, AccountSums, Ledger };

std::unique_ptr<LinesDocument> AccountReport(AccountReportKind kind, const CashBook& book,
    const QString& from, const QString& to, const QDateTime& printed = QDateTime::currentDateTime());
