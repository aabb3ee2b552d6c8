/*
 * Builds the cash book's three reports as LinesDocument objects that the caller owns. Each case of
 * AccountReport adds the title lines through titleLines, then one heading line whose cells sit at
 * fixed x positions, then one body line per row of a CashBook query, and closes with a totals
 * line. The helpers cell and line fill PrintCell and PrintLine so that a row can be written as a
 * brace list. Amounts go through money, which adds thousands separators. The ledger's subtotals
 * use moneyOrEmpty instead, so a zero sum prints only its label.
 */
#include "sales/cashbook/accountreports.h"

#include "data/displayformat.h"

namespace {

QString money(qint64 v)
{
    // The format has a positive section and a negative section, so a negative balance keeps its
    // minus sign. For example, 1250007 prints as "1,250,007".
    return FormatNumber(double(v), QStringLiteral(",0;-,0"));
}

// "###,###": a zero prints empty.
QString moneyOrEmpty(qint64 v)
{
    // The ledger's subtotal cells rely on this: an account with no expense shows "지출소계 " with no
    // digits after it.
    return v == 0 ? QString() : money(v);
}

// x and w are in the same pixel units that MmToPx returns. Cells are left-aligned and plain unless
// the caller says otherwise.
PrintCell cell(double x, double w, const QString& text, Qt::Alignment a = Qt::AlignLeft, bool bold = false)
{
    PrintCell c;
    c.x = x;
    c.width = w;
    c.text = text;
    c.align = a;
    c.bold = bold;
    return c;
}

PrintLine line(std::vector<PrintCell> cells, bool rule = false, double height = 18)
{
    PrintLine l;
    l.cells = std::move(cells);
    l.ruleBelow = rule;
    l.height = height;
    return l;
}

// The approval box is drawn only when approval is true, and only the cash book report passes true.
// The last title line carries the period and the print time.
void titleLines(LinesDocument& doc, const QString& title, const QString& from, const QString& to,
    const QDateTime& printed, bool approval)
{
    PrintLine t;
    t.height = 44;
    PrintCell c = cell(0, MmToPx(190), title, Qt::AlignHCenter, true);
    c.family = QStringLiteral("굴림체");
    c.pixelSize = 24;
    t.cells.push_back(c);
    doc.title.push_back(t);
    if (approval) {
        // The approval box: four signature fields at the right.
        PrintLine head;
        head.boxed = true;
        head.height = 18;
        PrintLine sign;
        sign.boxed = true;
        sign.height = 40;
        // Four boxes 70 wide start 280 left of the content width, so the last box ends exactly at
        // the right edge of the 190 mm line.
        double x = MmToPx(190) - 4 * 70;
        for (const char* who : { "담당", "과장", "부장", "사장" }) {
            head.cells.push_back(cell(x, 70, QString::fromUtf8(who), Qt::AlignHCenter));
            // The second row has empty cells, which leaves 40-pixel boxes for the signatures under
            // the titles.
            sign.cells.push_back(cell(x, 70, QString()));
            x += 70;
        }
        doc.title.push_back(head);
        doc.title.push_back(sign);
    }
    // The period takes the left 360 pixels, and the print time fills the rest of the line,
    // right-aligned.
    doc.title.push_back(line({ cell(0, 360, QStringLiteral("기간 : ") + from + QStringLiteral(" ~ ") + to),
        cell(360, MmToPx(190) - 360,
            QStringLiteral("출력일 : ") + printed.toString(QStringLiteral("yyyy-MM-dd hh:mm")),
            Qt::AlignRight) }));
}

} // namespace

std::unique_ptr<LinesDocument> AccountReport(AccountReportKind kind, const CashBook& book,
    const QString& from, const QString& to, const QDateTime& printed)
{
    auto doc = std::make_unique<LinesDocument>();
    const Qt::Alignment R = Qt::AlignRight;
    const Qt::Alignment C = Qt::AlignHCenter;
    switch (kind) {
    case AccountReportKind::CashBook: {
        titleLines(*doc, QStringLiteral("현 금   출 납 부"), from, to, printed, true);
        // There are eight edges for seven columns: column i spans xs[i] to xs[i+1]. For example,
        // "내용" runs from 215 to 370, a width of 155. The 718 only closes the last column.
        const double xs[] = { 0, 75, 130, 215, 370, 485, 600, 718 };
        const char* heads[] = { "년월일", "계정코드", "계정명", "내용", "수입", "지출", "잔금" };
        PrintLine h;
        h.ruleBelow = true;
        for (int i = 0; i < 7; ++i)
            h.cells.push_back(cell(
                xs[i], xs[i + 1] - xs[i], QString::fromUtf8(heads[i]), i >= 4 ? R : Qt::AlignLeft, true));
        doc->heading.push_back(h);
        qint64 in = 0, out = 0, n = 0;
        // List returns the rows in book order. Each row's stored balance is therefore the running
        // balance of the whole book, not of the period.
        for (const AccountEntry& e : book.List(from, to)) {
            PrintLine l;
            const QString texts[]
                = { e.date, e.code, e.name, e.text, money(e.inPay), money(e.outPay), money(e.balance) };
            for (int i = 0; i < 7; ++i)
                l.cells.push_back(cell(xs[i], xs[i + 1] - xs[i], texts[i], i >= 4 ? R : Qt::AlignLeft));
            doc->body.push_back(l);
            in += e.inPay;
            out += e.outPay;
            ++n;
        }
        // "잔금합계" is the period's income minus its expense, not the last row's balance. For
        // example, 1,250,007 in and 345,000 out prints 905,007. An empty period prints "총 0 건" and
        // zeros.
        PrintLine sum = line({ cell(0, 135, QStringLiteral("총 %1 건").arg(n)),
            cell(135, 180, QStringLiteral("수입합계: ") + money(in), R),
            cell(315, 180, QStringLiteral("지출합계: ") + money(out), R),
            cell(495, 180, QStringLiteral("잔금합계: ") + money(in - out), R) });
        doc->body.push_back(sum);
        break;
    }
    case AccountReportKind::AccountSums: {
        titleLines(*doc, QStringLiteral("계정별 합계"), from, to, printed, false);
        // There are six edges for five columns, as in the cash book case.
        const double xs[] = { 0, 90, 300, 420, 540, 660 };
        const char* heads[] = { "계정코드", "계정명", "수입금액", "지출금액", "잔여금액" };
        PrintLine h;
        h.ruleBelow = true;
        for (int i = 0; i < 5; ++i)
            h.cells.push_back(cell(
                xs[i], xs[i + 1] - xs[i], QString::fromUtf8(heads[i]), i >= 2 ? R : Qt::AlignLeft, true));
        doc->heading.push_back(h);
        qint64 in = 0, out = 0, n = 0;
        for (const AccountEntry& e : book.SumsByAccount(from, to)) {
            // SumsByAccount leaves the balance at 0, so the remaining amount of each account is
            // worked out here as income minus expense.
            doc->body.push_back(
                line({ cell(xs[0], 90, e.code), cell(xs[1], 210, e.name), cell(xs[2], 120, money(e.inPay), R),
                    cell(xs[3], 120, money(e.outPay), R), cell(xs[4], 120, money(e.inPay - e.outPay), R) }));
            in += e.inPay;
            out += e.outPay;
            ++n;
        }
        doc->body.push_back(
            line({ cell(0, 300, QStringLiteral("총 %1 건입니다.").arg(n)), cell(xs[2], 120, money(in), R),
                cell(xs[3], 120, money(out), R), cell(xs[4], 120, money(in - out), R) }));
        break;
    }
    case AccountReportKind::Ledger: {
        titleLines(*doc, QStringLiteral("계정별 원장"), from, to, printed, false);
        // The columns are the row number, the date, the text, income and expense. The 660 closes
        // the expense column.
        const double xs[] = { 0, 50, 150, 420, 540, 660 };
        // Ledger sorts by code, so each account's rows are contiguous. The grouping below depends
        // on that order.
        const std::vector<AccountEntry> rows = book.Ledger(from, to);
        qint64 in = 0, out = 0, n = 0;
        size_t i = 0;
        // i is shared by both loops. The inner loop consumes one account's rows and leaves i at
        // the next code, so each row is printed once.
        while (i < rows.size()) {
            const QString code = rows[i].code;
            doc->body.push_back(
                line({ cell(0, 200, QStringLiteral("계정코드: ") + code, Qt::AlignLeft, true),
                         cell(200, 400, QStringLiteral("계정명: ") + rows[i].name, Qt::AlignLeft, true) },
                    true, 22));
            qint64 gin = 0, gout = 0, gn = 0;
            for (; i < rows.size() && rows[i].code == code; ++i) {
                const AccountEntry& e = rows[i];
                ++gn;
                // gn restarts at 1 for every account, so the first column numbers the rows within
                // the group.
                doc->body.push_back(line({ cell(xs[0], 50, QString::number(gn), R), cell(xs[1], 100, e.date),
                    cell(xs[2], 270, e.text), cell(xs[3], 120, money(e.inPay), R),
                    cell(xs[4], 120, money(e.outPay), R) }));
                gin += e.inPay;
                gout += e.outPay;
            }
            // Each subtotal line has a rule below it. For example, an account with 1,200,000 and
            // 50,000 in prints "총 2 건 입니다." and "수입소계 1,250,000".
            doc->body.push_back(
                line({ cell(0, 50, QStringLiteral("소계"), C, true),
                         cell(150, 270, QStringLiteral(" 총 %1 건 입니다.").arg(gn)),
                         cell(xs[3], 120, QStringLiteral("수입소계 ") + moneyOrEmpty(gin), R),
                         cell(xs[4], 120, QStringLiteral("지출소계 ") + moneyOrEmpty(gout), R) },
                    true));
            in += gin;
            out += gout;
            n += gn;
        }
        // The grand total uses money rather than moneyOrEmpty, so zero sums print "0". With no
        // rows it prints "총 0 건 입니다.".
        doc->body.push_back(line({ cell(0, 50, QStringLiteral("총계"), C, true),
            cell(150, 270, QStringLiteral("총 %1 건 입니다.").arg(n)),
            cell(xs[3], 120, QStringLiteral("수입합계 ") + money(in), R),
            cell(xs[4], 120, QStringLiteral("지출합계 ") + money(out), R) }));
        break;
    }
    }
    return doc;
}
