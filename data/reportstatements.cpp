/*
 * Holds the catalogue of report statements, each keyed by a numeric code, and turns a report
 * request into SQL plus named parameters. BuildReportQuery adds the request's field ranges and
 * sort order to a report's statement. BuildMailingQuery builds the address list for the
 * member-style reports. ReportRows runs a built query and walks its rows. Report 601 reads a
 * temporary table on the connection, which PrepareDailyRevenue must fill first on that same
 * connection. Captions and hidden-field lists let a grid label and hide result columns by field
 * name.
 */
#include "data/reportstatements.h"

#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <array>

namespace {

using Captions = QList<QPair<QString, QString>>;

// Builds one (field, caption) pair from UTF-8 literals. Captions are matched against result
// columns case-insensitively by ReportColumnCaption.
QPair<QString, QString> c(const char* field, const char* caption)
{
    return { QString::fromUtf8(field), QString::fromUtf8(caption) };
}

QStringList names(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* s : list)
        out << QString::fromUtf8(s);
    return out;
}

// Shared by member reports 101 to 105 and 108, which all select every column of GoMast.
const Captions& memberCaptions()
{
    static const Captions list { c("Gono", "회원번호"), c("Gubun", "회원구분"), c("Name", "성명"),
        c("NameEng", "영이름"), c("Juno", "주민등록번호"), c("BirthDay", "생일"), c("bEm", "양음(생)"),
        c("YbirthDay", "올해생일"), c("Sex", "성별"), c("Nai", "나이"), c("Post1", "우편번호(자)"),
        c("Juso11", "자택주소1"), c("Juso12", "자택주소2"), c("Tel1", "자택전화"), c("HandPhone", "휴대폰"),
        c("Post2", "우편번호(사)"), c("Juso21", "직장주소1"), c("Juso22", "직장주소2"), c("Jikup", "직업"),
        c("Company", "회사"), c("Jikwi", "직위"), c("Buseo", "부서"), c("Tel2", "직장전화"),
        c("Fax", "직장팩스"), c("Chuimi", "취미"), c("Incount", "방문"), c("Outpay", "매출금액"),
        c("MiPay", "미수금액"), c("TotalPay", "총매출금액"), c("BonusJanPay", "적립금액"),
        c("FirstDate", "등록일"), c("LastDate", "최종방문일"), c("StartDate", "시작일"),
        c("EndDate", "종료일"), c("ExpireDate", "쿠폰만료일"), c("Dmyn", "발송여부"), c("Dmto", "발송처"),
        c("RacaNo", "라커번호"), c("Cloth", "의류대여"), c("Email", "이메일"), c("DamdangName", "담당자") };
    return list;
}
// GoMast columns that the member reports hide from their grids.
const QStringList memberHidden = names({ "No", "Outcount", "Jancount", "RacaStart", "RacaEnd", "StartTime",
    "EndTime", "Status", "Memo", "DamdangNo", "imgpath" });

const Captions programCaptions { c("ProgramCode", "코드"), c("ProgramName", "프로그램명"),
    c("GubunCode", "구분코드"), c("Gubun", "구분"), c("WeekCode", "요일코드"), c("Week", "요일"),
    c("TimeCode", "시간코드"), c("ProgramTime", "시간"), c("DaesangCode", "대상코드"), c("Daesang", "대상"),
    c("Pay", "금액") };

const Captions registryCaptions { c("ProgramCode", "코드"), c("ProgramName", "프로그램명"),
    c("GDate", "등록일"), c("Gono", "회원번호"), c("Name", "성명"), c("DamdangName", "담당명"),
    c("StartDate", "시작일"), c("EndDate", "종료일"), c("StartTime", "시작시간"), c("EndTime", "종료시간"),
    c("Outpay", "등록금액"), c("InPay", "입금액"), c("MiPay", "미수금액"), c("Point", "포인트"),
    c("Gubun", "구분"), c("Week", "요일"), c("ProgramTime", "기간"), c("Daesang", "대상"),
    c("Paygubun", "입금구분") };
const QStringList registryHidden
    = names({ "No", "GMonth", "DamdangNo", "GubunCode", "WeekCode", "TimeCode", "DaesangCode", "Incentive" });

const Captions couponCaptions { c("Gono", "회원번호"), c("Name", "성명"), c("GDate", "월일"),
    c("GWeek", "요일"), c("GTime", "시간"), c("SangPumName", "상품명"), c("OutPay", "금액"), c("cnt", "횟수"),
    c("Paygubun", "입금구분"), c("ExpireDate", "만료일") };

const Captions saleCaptions { c("Gjong", "구분"), c("Gono", "회원번호"), c("Name", "성명"),
    c("GDate", "월일"), c("GWeek", "요일"), c("GTime", "시간"), c("SangPumName", "상품명"),
    c("Danga", "단가"), c("su", "수량"), c("OutPay", "합계금액"), c("InPay", "입금액"),
    c("MiPay", "외상금액"), c("Paygubun", "입금구분") };

const Captions ticketCaptions { c("GDate", "입장일"), c("GWeek", "요일"), c("GTime", "시간"),
    c("SangPumName", "프로그램명"), c("Danga", "금액"), c("su", "인원수"), c("OutPay", "합계금액") };

const Captions visitCaptions { c("Gono", "회원번호"), c("Name", "회원성명"), c("Incount", "방문횟수"),
    c("InDate", "방문일"), c("InTime", "시간"), c("InWeek", "요일") };

const Captions lockerCaptions { c("RacaNo", "라카번호"), c("Gono", "회원번호"), c("Name", "성명"),
    c("sDate", "대여시작"), c("eDate", "대여만료"), c("Pay", "대여료"), c("prePay", "보증금") };

const Captions lockerTxCaptions { c("Gubun", "구분"), c("GDate", "월일"), c("Gtime", "시간"),
    c("RacaNo", "라카번호"), c("Gono", "회원번호"), c("Name", "회원성명"), c("sDate", "기간시작"),
    c("eDate", "기간만료"), c("Pay", "대여금액"), c("prePay", "보증금") };

// The lower-case "sumpay" matches the "Sumpay" alias of the sum statements, because captions are
// looked up case-insensitively.
const Captions sumByMember { c("Gono", "회원번호"), c("Name", "성명"), c("sumpay", "합계금액") };
const Captions sumByDay { c("Gdate", "연월일"), c("sumpay", "합계금액") };
const Captions sumByMonth { c("Gmonth", "연월"), c("sumpay", "합계금액") };

const Captions dailyCaptions { c("Gdate", "월일"), c("ProPayCash", "등록(현금"),
    c("ProPayCredit", "등록(카드)"), c("ProMiPay", "미수금액"), c("CupPayCredit", "쿠폰(카드)"),
    c("CupPayCash", "쿠폰(현금)"), c("SalePayCash", "판매(현금)"), c("SalePayCredit", "판매(카드)"),
    c("SalePayPoint", "적립금사용"), c("IpjangPay", "입장권"), c("RacaPay", "라카금액"),
    c("TotalCreditPay", "카드합계"), c("TotalCashPay", "현금합계"), c("TotalPay", "입금합계") };

// The day totals of report 601 live in a table of the connection's own.
const QString DayTable = QStringLiteral("DailyTemp");
// The order must match the Field enum in PrepareDailyRevenue, because each day's array is bound to
// these columns in enum order after Gdate.
const QStringList DayFields
    = names({ "ProPayCash", "ProPayCredit", "CupPayCash", "CupPayCredit", "SalePayCash", "SalePayCredit",
        "SalePayPoint", "IpjangPay", "RacaPay", "TotalCashPay", "TotalCreditPay", "ProMiPay" });

// Builds a report whose rows can be filtered and sorted by the request. hasWhere says whether the
// statement already has a WHERE, so added conditions start with AND rather than WHERE. table names
// the schema table whose fields may be filtered and sorted.
ReportStatement listReport(int code, const char* sql, ReportInput input, bool hasWhere, const char* table,
    const Captions& captions, const QStringList& hidden = {})
{
    ReportStatement s;
    s.code = code;
    s.sql = QString::fromUtf8(sql);
    s.input = input;
    s.filterable = true;
    s.hasWhere = hasWhere;
    s.table = QString::fromUtf8(table);
    s.captions = captions;
    s.hidden = hidden;
    return s;
}

// Builds a grouped or joined report. The request's conditions and sort field do not apply to it;
// order is always appended as its fixed ORDER BY.
ReportStatement sumReport(
    int code, const char* sql, ReportInput input, const char* order, const Captions& captions)
{
    ReportStatement s;
    s.code = code;
    s.sql = QString::fromUtf8(sql);
    s.input = input;
    s.order = QString::fromUtf8(order);
    s.captions = captions;
    return s;
}

std::vector<ReportStatement> makeStatements()
{
    const auto P = ReportInput::Period;
    const auto N = ReportInput::None;
    std::vector<ReportStatement> v;
    const char* member = "SELECT * FROM GoMast";
    v.push_back(listReport(101, member, N, false, "GoMast", memberCaptions(), memberHidden));
    v.push_back(listReport(
        102, "SELECT * FROM GoMast WHERE MiPay > 0", N, true, "GoMast", memberCaptions(), memberHidden));
    // Report 103 uses the lower-case :sdate and :edate together with :LastVisit. Only the Days
    // input supplies these three names.
    v.push_back(listReport(103,
        "SELECT * FROM GoMast WHERE (StartDate <= :sdate) AND (EndDate >= :edate) AND (LastDate < "
        ":LastVisit)",
        ReportInput::Days, true, "GoMast", memberCaptions(), memberHidden));
    v.push_back(listReport(104, "SELECT * FROM GoMast WHERE (yBirthday >= :sDate) AND (yBirthDay <= :eDate)",
        P, true, "GoMast", memberCaptions(), memberHidden));
    v.push_back(listReport(105, "SELECT * FROM GoMast WHERE (EndDate >= :sDate) AND (EndDate <= :eDate)", P,
        true, "GoMast", memberCaptions(), memberHidden));
    v.push_back(sumReport(106,
        "SELECT Gono, Name, SUM(OutPay) AS Sumpay FROM Inout WHERE (GDate >= :sDate) AND (GDate <= :eDate) "
        "AND (Gjong = :gjong) GROUP BY Gono, Name",
        P, "Sumpay", sumByMember));
    v.push_back(sumReport(107,
        "SELECT Gono, Name, SUM(OutPay) AS Sumpay FROM Registry WHERE (GDate >= :sDate) AND (GDate <= "
        ":eDate) "
        "GROUP BY Gono, Name",
        P, "Sumpay", sumByMember));
    v.push_back(listReport(108, "SELECT * FROM GoMast WHERE (StartDate <= :sDate) AND (EndDate >= :eDate)",
        ReportInput::Today, true, "GoMast", memberCaptions(), memberHidden));
    v.push_back(
        listReport(201, "SELECT * FROM Program", N, false, "Program", programCaptions, names({ "No" })));
    v.push_back(listReport(202, "SELECT * FROM Registry WHERE (GDate >= :sDate) AND (GDate <= :eDate)", P,
        true, "Registry", registryCaptions, registryHidden));
    v.push_back(listReport(204, "SELECT * FROM Inout3 WHERE (GDate >= :sDate) AND (GDate <= :eDate)", P, true,
        "Inout3", couponCaptions, names({ "No", "GMonth", "Point" })));
    // Report 205 joins registrations to members. The program code comes from the request, and rows
    // are always ordered by R.Gono.
    v.push_back(sumReport(205,
        "SELECT R.Gdate, R.ProgramCode, R.ProgramName, R.Gono, R.Name, G.Tel1, G.HandPhone "
        "FROM Registry R, GoMast G WHERE (R.GDate >= :sDate) AND (R.GDate <= :eDate) "
        "AND (R.ProgramCode = :programcode) AND (R.Gono = G.Gono)",
        ReportInput::Program, "R.Gono",
        { c("Gdate", "등록일"), c("programcode", "코드"), c("programname", "프로그램명"),
            c("Gono", "회원번호"), c("Name", "회원성명"), c("Tel1", "자택전화"),
            c("Handphone", "이동전화") }));
    v.push_back(sumReport(206,
        "SELECT GDate, SUM(OutPay) AS Sumpay FROM Registry WHERE (GDate >= :sDate) AND (GDate <= :eDate) "
        "GROUP BY GDate",
        P, "GDate", sumByDay));
    v.push_back(sumReport(207,
        "SELECT GMonth, SUM(OutPay) AS Sumpay FROM Registry WHERE (GDate >= :sDate) AND (GDate <= :eDate) "
        "GROUP BY GMonth",
        P, "GMonth", sumByMonth));
    v.push_back(sumReport(208,
        "SELECT ProgramCode, ProgramName, SUM(OutPay) AS Sumpay FROM Registry "
        "WHERE (GDate >= :sDate) AND (GDate <= :eDate) GROUP BY ProgramCode, ProgramName",
        P, "ProgramCode, ProgramName",
        { c("programcode", "코드"), c("programname", "프로그램명"), c("sumpay", "합계금액") }));
    {
        ReportStatement s = listReport(301, "SELECT SangCode, SangPumName, Pay FROM SangMast", N, false,
            "SangMast", { c("SangCode", "상품코드"), c("SangpumName", "상품명"), c("Pay", "판매금액") });
        // The filterable fields are limited to the three selected columns instead of every
        // SangMast field, so a condition or sort can only name a column the result has.
        s.resultFields = names({ "SangCode", "SangPumName", "Pay" });
        v.push_back(s);
    }
    v.push_back(listReport(302, "SELECT * FROM Inout WHERE (GDate >= :sDate) AND (GDate <= :eDate)", P, true,
        "Inout", saleCaptions, names({ "No", "GMonth", "SangCode", "Point" })));
    v.push_back(listReport(303, "SELECT * FROM Inout2 WHERE (GDate >= :sDate) AND (GDate <= :eDate)", P, true,
        "Inout2", ticketCaptions, names({ "No", "GMonth", "SangCode" })));
    v.push_back(sumReport(304,
        "SELECT GDate, SUM(OutPay) AS Sumpay FROM Inout WHERE (GDate >= :sDate) AND (GDate <= :eDate) "
        "AND (Gjong = :gjong) GROUP BY GDate",
        P, "GDate", sumByDay));
    v.push_back(sumReport(305,
        "SELECT GMonth, SUM(OutPay) AS Sumpay FROM Inout WHERE (GDate >= :sDate) AND (GDate <= :eDate) "
        "AND (Gjong = :gjong) GROUP BY GMonth",
        P, "GMonth", sumByMonth));
    v.push_back(listReport(401, "SELECT * FROM Visit WHERE (InDate >= :sDate) AND (InDate <= :eDate)", P,
        true, "Visit", visitCaptions, names({ "No", "InMonth" })));
    v.push_back(sumReport(402,
        "SELECT V.Gono, G.Name, G.Tel1, G.HandPhone, SUM(V.InCount) AS Su FROM Visit V, GoMast G "
        "WHERE (V.InDate >= :sDate) AND (V.InDate <= :eDate) AND (V.Gono = G.Gono) "
        "GROUP BY V.Gono, G.Name, G.Tel1, G.HandPhone",
        P, "V.Gono, G.Name, G.Tel1, G.HandPhone",
        { c("Gono", "회원번호"), c("Name", "성명"), c("Tel1", "자택전화"), c("Handphone", "이동전호"),
            c("Su", "방문횟수") }));
    v.push_back(
        listReport(501, "SELECT * FROM Raca", N, false, "Raca", lockerCaptions, names({ "No", "Status" })));
    v.push_back(
        listReport(502, "SELECT * FROM Raca1", N, false, "Raca1", lockerCaptions, names({ "No", "Status" })));
    v.push_back(listReport(503, "SELECT * FROM RacaUsed WHERE (GDate >= :sDate) AND (GDate <= :eDate)", P,
        true, "RacaUsed", lockerTxCaptions, names({ "No", "GMonth" })));
    {
        // Report 601 reads the temporary day table and has no parameters of its own, but its
        // Period input still demands both dates. It is not filterable and is ordered by Gdate.
        // TotalPay is computed as card total plus cash total.
        ReportStatement s;
        s.code = 601;
        s.input = P;
        s.captions = dailyCaptions;
        s.sql
            = QStringLiteral(
                  "SELECT Gdate, ProPayCash, ProPayCredit, ProMiPay, CupPayCredit, CupPayCash, SalePayCash, "
                  "SalePayCredit, SalePayPoint, IpjangPay, RacaPay, TotalCreditPay, TotalCashPay, "
                  "(TotalCreditPay + TotalCashPay) AS TotalPay FROM ")
            + DayTable;
        s.order = QStringLiteral("Gdate");
        v.push_back(s);
    }
    return v;
}

// Plain, case-insensitive text search for ":name" in the statement, without parsing.
bool usesParam(const QString& sql, const char* name)
{
    return sql.contains(QLatin1Char(':') + QLatin1String(name), Qt::CaseInsensitive);
}

// Parameters of the report's own statement.
QVariantMap baseParams(const ReportStatement& s, const ReportRequest& r)
{
    QVariantMap p;
    const QString today = r.today.toString(QStringLiteral("yyyy-MM-dd"));
    auto needDates = [&] {
        if (r.startDate.isEmpty() || r.endDate.isEmpty())
            throw ReportError(QStringLiteral("기간을 설정하세요..."));
    };
    switch (s.input) {
    case ReportInput::None:
        break;
    case ReportInput::Period:
        needDates();
        p[QStringLiteral("sDate")] = r.startDate;
        p[QStringLiteral("eDate")] = r.endDate;
        break;
    case ReportInput::Days:
        p[QStringLiteral("sdate")] = today;
        p[QStringLiteral("edate")] = today;
        p[QStringLiteral("LastVisit")] = r.today.addDays(-r.days).toString(QStringLiteral("yyyy-MM-dd"));
        break;
    case ReportInput::Today:
        p[QStringLiteral("sDate")] = today;
        p[QStringLiteral("eDate")] = today;
        break;
    case ReportInput::Program:
        needDates();
        p[QStringLiteral("sDate")] = r.startDate;
        p[QStringLiteral("eDate")] = r.endDate;
        p[QStringLiteral("programcode")] = r.programCode;
        break;
    }
    // Reports 106, 304 and 305 limit Inout to one fixed kind of entry through :gjong.
    if (usesParam(s.sql, "gjong"))
        p[QStringLiteral("gjong")] = QStringLiteral("매출");
    return p;
}

// Maps a field name from the request to its listed spelling, trimmed and case-insensitive, so "
// gono" becomes "Gono". A name outside ReportFields throws, so only listed names reach the
// statement text, and callers quote them there. For a report that is not filterable, every name
// throws.
QString canonicalField(const ReportStatement& s, const QString& field)
{
    for (const QString& f : ReportFields(s))
        if (f.compare(field.trimmed(), Qt::CaseInsensitive) == 0)
            return f;
    throw ReportError(QStringLiteral("'%1' 항목은 이 보고서에 없습니다.").arg(field));
}

// The conditions joined to a statement, the first one with `firstJoin`.
QString conditionText(const ReportStatement& s, const ReportRequest& r, QString firstJoin, QVariantMap& p)
{
    QString out;
    int n = 0;
    for (const ReportCondition& cond : r.conditions) {
        const QString field = Database::quote(canonicalField(s, cond.field));
        const QString a = QStringLiteral("f%1a").arg(n);
        const QString b = QStringLiteral("f%1b").arg(n);
        out += QLatin1Char('\n') + (n == 0 ? firstJoin : QStringLiteral("AND"))
            + QStringLiteral(" (%1 >= :%2 AND %1 <= :%3)").arg(field, a, b);
        p[a] = cond.from;
        p[b] = cond.to;
        ++n;
    }
    return out;
}

// Address and contact columns of GoMast for labels and e-mail, limited by :dmyn. Each report's own
// filter is appended after it with AND.
const char* MemberMailingColumns
    = "SELECT Gono, Name, Post1, Post2, Juso11, Juso12, Juso21, Juso22, Tel1, "
      "HandPhone, Email, YBirthday, EndDate, Dmto FROM GoMast WHERE (Dmyn = :dmyn)";

} // namespace

const std::vector<ReportStatement>& ReportStatements()
{
    // Built once, on the first call, and shared for the rest of the run. FindReportStatement
    // returns pointers into this list.
    static const std::vector<ReportStatement> list = makeStatements();
    return list;
}

const ReportStatement* FindReportStatement(int code)
{
    // Linear search by code. An unknown code gives null.
    for (const auto& s : ReportStatements())
        if (s.code == code)
            return &s;
    return nullptr;
}

// Lists the fields a request may filter or sort on. It is empty when the report is not filterable.
// Explicit resultFields come first. Otherwise it gives the fields of the schema table in schema
// order, or nothing when that table is unknown.
QStringList ReportFields(const ReportStatement& statement)
{
    if (!statement.filterable)
        return {};
    if (!statement.resultFields.isEmpty())
        return statement.resultFields;
    QStringList out;
    if (const TableDef* t = Schema::table(statement.table))
        for (const FieldDef& f : t->fields)
            out << f.name;
    return out;
}

// Unknown tables or fields count as Alpha.
FieldType ReportFieldType(const ReportStatement& statement, const QString& field)
{
    if (const TableDef* t = Schema::table(statement.table))
        if (const FieldDef* f = t->field(field))
            return f->type;
    return FieldType::Alpha;
}

ReportQuery BuildReportQuery(const ReportRequest& request)
{
    const ReportStatement* s = FindReportStatement(request.code);
    if (!s)
        throw ReportError(QStringLiteral("%1 번 보고서는 없습니다.").arg(request.code));
    ReportQuery q;
    // Parameters come first, so missing dates throw before any text is built. For report 202 with
    // one condition on Gono from 1 to 5 and a descending sort on Name, the statement gains "\nAND
    // (quoted Gono >= :f0a AND ... <= :f0b)\nORDER BY quoted Name DESC". The parameters are then
    // sDate, eDate, f0a = 1 and f0b = 5.
    q.params = baseParams(*s, request);
    q.sql = s->sql;
    if (s->filterable) {
        q.sql += conditionText(
            *s, request, s->hasWhere ? QStringLiteral("AND") : QStringLiteral("WHERE"), q.params);
        // A sort field from the request is used only for filterable reports. The sum reports
        // always use their fixed order instead.
        if (!request.sortField.trimmed().isEmpty())
            q.sql += QStringLiteral("\nORDER BY %1 %2")
                         .arg(Database::quote(canonicalField(*s, request.sortField)),
                             request.descending ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    } else if (!s->order.isEmpty()) {
        q.sql += QStringLiteral("\nORDER BY ") + s->order;
    }
    return q;
}

// Gives nothing for an unknown code and for reports that do not list members. The report's own
// parameters are still bound, so its date checks apply here too.
std::optional<ReportQuery> BuildMailingQuery(const ReportRequest& request)
{
    const ReportStatement* s = FindReportStatement(request.code);
    if (!s)
        return std::nullopt;
    ReportQuery q;
    q.params = baseParams(*s, request);
    q.params[QStringLiteral("dmyn")] = QStringLiteral("발송함");
    QString own;
    switch (request.code) {
    // Each case repeats the report's own filter after the Dmyn test of MemberMailingColumns, using
    // the same parameter names that baseParams bound.
    case 101:
        break;
    case 102:
        own = QStringLiteral(" AND (MiPay > 0)");
        break;
    case 103:
        own = QStringLiteral(
            " AND (StartDate <= :sdate) AND (EndDate >= :edate) AND (LastDate < :LastVisit)");
        break;
    case 104:
        own = QStringLiteral(" AND (YBirthday >= :sDate) AND (YBirthday <= :eDate)");
        break;
    case 105:
        own = QStringLiteral(" AND (EndDate >= :sDate) AND (EndDate <= :eDate)");
        break;
    case 108:
        own = QStringLiteral(" AND (StartDate <= :sDate) AND (EndDate >= :eDate)");
        break;
    // Report 205 returns its own complete statement, without the request's conditions and ordered
    // by member number.
    case 205:
        // The program list carries the members' addresses and e-mail too, so
        // labels and e-mail work from it like from the member reports.
        q.sql = QStringLiteral(
            "SELECT R.Gdate, R.ProgramCode, R.ProgramName, R.Gono, R.Name, G.Tel1, G.HandPhone, G.YBirthday, "
            "G.EndDate, G.Dmto, G.Post1, G.Post2, G.Juso11, G.Juso12, G.Juso21, G.Juso22, G.Email "
            "FROM Registry R, GoMast G WHERE (R.GDate >= :sDate) AND (R.GDate <= :eDate) "
            "AND (R.ProgramCode = :programcode) AND (R.Gono = G.Gono) AND (G.Dmyn = :dmyn) ORDER BY R.Gono");
        return q;
    default:
        return std::nullopt;
    }
    // The request's conditions follow with AND, because MemberMailingColumns already has a WHERE.
    // Mailing lists are always ordered by Post1.
    q.sql = QString::fromUtf8(MemberMailingColumns) + own
        + conditionText(*s, request, QStringLiteral("AND"), q.params) + QStringLiteral("\nORDER BY Post1");
    return q;
}

// The statement runs while the object is constructed. Column names are taken as the driver reports
// them, before any row is read.
ReportRows::ReportRows(const Database& db, const ReportQuery& query)
    : m_query(db.execNamed(query.sql, query.params))
{
    const QSqlRecord record = m_query.record();
    for (int i = 0; i < record.count(); ++i)
        m_columns << record.fieldName(i);
}

bool ReportRows::next()
{
    return Database::next(m_query);
}

// Nine sum statements, each giving date, amount and owed amount (0 where the table has none),
// followed by the statement report 601 runs. Entry i must match rules[i] in PrepareDailyRevenue.
// FindReportStatement(601) always finds its entry in the catalogue.
QStringList DailyRevenueStatements()
{
    const QString period = QStringLiteral(" WHERE (GDate >= :sDate) AND (GDate <= :eDate)");
    return {
        QStringLiteral("SELECT GDate, SUM(InPay), SUM(MiPay) FROM Registry") + period
            + QStringLiteral(" AND (PayGubun = :card) GROUP BY GDate"),
        QStringLiteral("SELECT GDate, SUM(InPay), SUM(MiPay) FROM Registry") + period
            + QStringLiteral(" AND (PayGubun = :cash) GROUP BY GDate"),
        QStringLiteral("SELECT GDate, SUM(OutPay), 0 FROM Inout3") + period
            + QStringLiteral(" AND (PayGubun = :card) GROUP BY GDate"),
        QStringLiteral("SELECT GDate, SUM(OutPay), 0 FROM Inout3") + period
            + QStringLiteral(" AND (PayGubun = :cash) GROUP BY GDate"),
        QStringLiteral("SELECT GDate, SUM(InPay), SUM(MiPay) FROM Inout") + period
            + QStringLiteral(" AND (PayGubun = :card) GROUP BY GDate"),
        QStringLiteral("SELECT GDate, SUM(InPay), SUM(MiPay) FROM Inout") + period
            + QStringLiteral(" AND (PayGubun = :cash) GROUP BY GDate"),
        QStringLiteral("SELECT GDate, SUM(InPay), SUM(MiPay) FROM Inout") + period
            + QStringLiteral(" AND (PayGubun = :point) GROUP BY GDate"),
        QStringLiteral("SELECT GDate, SUM(OutPay), 0 FROM Inout2") + period
            + QStringLiteral(" GROUP BY GDate"),
        QStringLiteral("SELECT GDate, SUM(Pay) + SUM(PrePay), 0 FROM RacaUsed") + period
            + QStringLiteral(" GROUP BY GDate"),
        FindReportStatement(601)->sql + QStringLiteral(" ORDER BY Gdate"),
    };
}

void PrepareDailyRevenue(Database& db, const QString& startDate, const QString& endDate)
{
    enum Field {
        ProPayCash,
        ProPayCredit,
        CupPayCash,
        CupPayCredit,
        SalePayCash,
        SalePayCredit,
        SalePayPoint,
        IpjangPay,
        RacaPay,
        TotalCashPay,
        TotalCreditPay,
        ProMiPay,
        FieldCount
    };
    using Day = std::array<qint64, FieldCount>;
    // Where each of the nine sums goes: its amount field, whether it counts
    // as card or cash, and whether its outstanding amount counts.
    struct Rule {
        Field amount;
        int total; // 0 none, 1 card, 2 cash
        bool owed;
    };
    // Entry i goes with statement i of DailyRevenueStatements: registrations by card and cash,
    // coupons by card and cash, sales by card, cash and points, tickets, then lockers.
    static const Rule rules[9] = { { ProPayCredit, 1, true }, { ProPayCash, 2, true },
        { CupPayCredit, 1, false }, { CupPayCash, 2, false }, { SalePayCredit, 1, true },
        { SalePayCash, 2, true }, { SalePayPoint, 0, true }, { IpjangPay, 2, false }, { RacaPay, 2, false } };

    // Sums, table and rows in one transaction: one consistent reading of the
    // five tables, and a failure leaves the last result as it was.
    Transaction t(db);
    const QStringList statements = DailyRevenueStatements();
    QMap<QString, Day> days;
    // A null sum counts as 0. Other sums are rounded to whole units, so 1500.5 gives 1501.
    auto whole = [](const QVariant& v) { return v.isNull() ? qint64(0) : qRound64(v.toDouble()); };
    for (int i = 0; i < 9; ++i) {
        QVariantMap p { { QStringLiteral("sDate"), startDate }, { QStringLiteral("eDate"), endDate } };
        // Only the payment parameter that the statement names is bound.
        if (statements[i].contains(QLatin1String(":card")))
            p[QStringLiteral("card")] = QStringLiteral("신용카드");
        if (statements[i].contains(QLatin1String(":cash")))
            p[QStringLiteral("cash")] = QStringLiteral("현금");
        if (statements[i].contains(QLatin1String(":point")))
            p[QStringLiteral("point")] = QStringLiteral("적립금");
        QSqlQuery q = db.execNamed(statements[i], p);
        while (Database::next(q)) {
            const QString date = q.value(0).toString();
            // Rows with a blank date are left out of the day totals.
            if (date.trimmed().isEmpty())
                continue;
            // Days are keyed by their date text, and the QMap keeps them sorted. With a card
            // registration of 50000 that leaves 10000 owed, plus a cash sale of 3000, a day gets
            // ProPayCredit 50000, SalePayCash 3000, ProMiPay 10000, TotalCreditPay 50000 and
            // TotalCashPay 3000.
            auto it = days.find(date);
            if (it == days.end())
                it = days.insert(date, Day {});
            Day& d = *it;
            const qint64 amount = whole(q.value(1));
            d[rules[i].amount] += amount;
            if (rules[i].owed)
                d[ProMiPay] += whole(q.value(2));
            // Point payments count toward neither total, so report 601's TotalPay leaves them out.
            if (rules[i].total == 1)
                d[TotalCreditPay] += amount;
            else if (rules[i].total == 2)
                d[TotalCashPay] += amount;
        }
    }

    // Gdate is the primary key, so each day appears once. The DailyTemp columns default to 0.
    QStringList cols { Database::quote(QStringLiteral("Gdate"))
        + QStringLiteral(" VARCHAR(10) PRIMARY KEY") };
    for (const QString& f : DayFields)
        cols << Database::quote(f) + QStringLiteral(" INTEGER NOT NULL DEFAULT 0");
    // The temporary table is created on first use and kept for the life of the connection. The
    // DELETE empties any earlier result before the new days go in.
    db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (%2)")
                .arg(DayTable, cols.join(QStringLiteral(", "))));
    db.exec(QStringLiteral("DELETE FROM ") + DayTable);
    // Thirteen placeholders: Gdate plus one for each of the twelve DayFields.
    QStringList marks(FieldCount + 1, QStringLiteral("?"));
    Statement insert(db,
        QStringLiteral("INSERT INTO %1 (Gdate, %2) VALUES (%3)")
            .arg(DayTable, DayFields.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    for (auto it = days.cbegin(); it != days.cend(); ++it) {
        QVariantList values { it.key() };
        // The array is appended in enum order, which matches the column order of DayFields.
        for (qint64 x : it.value())
            values << x;
        insert.exec(values);
    }
    // Nothing becomes visible until this commit, so report 601 sees either the old days or the
    // complete new set.
    t.commit();
}

// The match ignores case, so a "SUMPAY" column finds the caption listed as "sumpay". A field with
// no caption is shown under its own name.
QString ReportColumnCaption(const ReportStatement& statement, const QString& field)
{
    for (const auto& [f, caption] : statement.captions)
        if (f.compare(field, Qt::CaseInsensitive) == 0)
            return caption;
    return field;
}

bool ReportColumnHidden(const ReportStatement& statement, const QString& field)
{
    // A field counts as hidden when it appears in the list in any letter case.
    return statement.hidden.contains(field, Qt::CaseInsensitive);
}
