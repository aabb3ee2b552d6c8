/*
 * Holds a day-ticket sale as a draft, validates it and inserts it as one Inout2 row. It also
 * supplies what the printed ticket needs: the printer type, the club's name and the eight text
 * lines. The sale dialogs fill a TicketDraft, TicketService::post stores it, and TicketLines
 * formats a TicketData for printing.
 */
#include "attendance/ticketsale.h"

#include "common/textutil.h"
#include "data/database.h"
#include "data/schema.h"
#include "programs/registration.h"
#include "sales/money.h"

#include <QSqlQuery>

void TicketDraft::choose(const QString& code, const QString& name, qint64 price)
{
    sangCode = code;
    sangPumName = name;
    danga = price;
    // Choosing a kind resets the draft to one person, so the total starts equal to the price.
    su = 1;
    outPay = price;
}

bool TicketDraft::setPersons(qint64 price, qint64 persons)
{
    const auto total = WholeProduct(price, persons);
    // When WholeProduct gives no value, the draft is left exactly as it was, price included.
    if (!total)
        return false;
    danga = price;
    su = persons;
    outPay = *total;
    return true;
}

TicketService::TicketService(Database& db, const Clock& clock)
    : m_db(db)
    , m_clock(clock)
{
}

QString TicketService::check(const TicketDraft& t)
{
    // The checks run in this order, so a draft with 0 persons and a negative price reports only
    // the persons.
    if (t.su < 1)
        return QStringLiteral("인원수는 1명 이상 입력하세요.");
    if (t.danga < 0 || t.outPay < 0)
        return QStringLiteral("금액에 음수는 입력할 수 없습니다.");
    if (t.su > MaxWholeInput || t.danga > MaxWholeInput || t.outPay > MaxWholeInput)
        return QStringLiteral("금액은 12자리까지 입력할 수 있습니다.");
    return {};
}

qint64 TicketService::post(const TicketDraft& t)
{
    if (const QString m = check(t); !m.isEmpty())
        throw InputError(m);
    const QDateTime now = m_clock.now();
    const QString day = DateText(now.date());
    const TableDef* def = Schema::table(QStringLiteral("Inout2"));
    // Texts are cut to the column's size in CP949 when the schema knows the field; otherwise they
    // pass unchanged.
    const auto fit = [def](const QString& field, const QString& text) {
        const FieldDef* f = def ? def->field(field) : nullptr;
        return f ? Cp949Truncate(text, f->size) : text;
    };
    // Date, month (the first seven characters of the day text), weekday and hh:mm time all come
    // from one clock reading.
    const qint64 insertedKey = m_db.insertReturningKey(QStringLiteral("Inout2"),
        QStringLiteral("INSERT INTO Inout2 (GDate, GMonth, GWeek, GTime, SangCode, SangPumName, "
                       "Danga, su, OutPay) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        { day, day.left(7), WeekdayName(now.date()), now.time().toString(QStringLiteral("hh:mm")),
            fit(QStringLiteral("SangCode"), t.sangCode), fit(QStringLiteral("SangPumName"), t.sangPumName),
            t.danga, t.su, t.outPay });
    return insertedKey;
}

QString ReadPrinterType(Database& db)
{
    return db.scalar(QStringLiteral("SELECT Printer FROM Setup ORDER BY No LIMIT 1")).toString().trimmed();
}

bool TicketPrinterTypePrints(const QString& printerType)
{
    // These are exact, case-sensitive matches against the two receipt printer names; anything
    // else, blank included, prints nothing.
    return printerType == QStringLiteral("SRP-350") || printerType == QStringLiteral("YJ_360S/T");
}

QString ReadClubName(Database& db)
{
    return db.scalar(QStringLiteral("SELECT Sangho FROM User ORDER BY No LIMIT 1")).toString();
}

QStringList TicketLines(const TicketData& t)
{
    return {
        QStringLiteral("  일 일 입 장 권  "),
        QStringLiteral("  종  목: ") + t.name,
        QStringLiteral("  금  액: ") + WholeText(t.danga),
        QStringLiteral("  인원수: ") + WholeText(t.su) + QStringLiteral(" 명"),
        QStringLiteral("  합  계: ") + WholeText(t.outPay) + QStringLiteral(" 원"),
        QStringLiteral("  저희 ") + t.sangho + QStringLiteral("를"),
        QStringLiteral("  이용해 주셔서 감사합니다."),
        QStringLiteral("  ") + t.moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
    };
}
