/*
 * Holds the fixed schema of 26 tables as static data and provides lookups over it: a table by name
 * or file name, a field or index within a table, and a short type code for a field.
 * Schema::tables() builds the table list once, and every lookup returns a pointer into that list,
 * so the pointers stay valid for the whole run and callers must never free them. Name matching is
 * case-insensitive throughout, and a file name is first cut at its last dot, so "Gomast.DB" and
 * "gomast" both reach the GoMast entry. A lookup that finds nothing returns null and does not
 * throw. creationOrder() is a separate list of the same table names in a different order.
 */
#include "data/schema.h"

// Returns the index's key field names in key order and drops each component's flag. For example,
// Visit's IGono_InDate gives ["Gono", "InDate"] and the unnamed primary of most tables gives
// ["No"]. An index with no components gives an empty list.
QStringList IndexDef::fieldNames() const
{
    // A new list is built on each call, so callers may change it without touching the schema.
    QStringList out;
    // Components keep their stored order. Because the per-component flag is not copied, two
    // indexes that differ only in those flags give equal lists here.
    for (const auto& c : components)
        out << c.field;
    return out;
}

// Finds a field by name with a case-insensitive linear scan and returns the first match in field
// order, or null. The case rule matters: the IGono_Gdate indexes on Registry, Inout and Inout3
// name "Gdate" while the field is "GDate", and field("Gdate") still finds it. The pointer points
// into this table's field vector, so it is valid only while that vector is neither resized nor
// destroyed; for entries of Schema::tables() that is the whole run.
const FieldDef* TableDef::field(const QString& n) const
{
    // A plain scan is enough because the tables are small; the largest, GoMast, has 52 fields.
    for (const auto& f : fields)
        if (f.name.compare(n, Qt::CaseInsensitive) == 0)
            return &f;
    // Null also for a name that differs in more than letter case, such as a leading or trailing
    // space.
    return nullptr;
}

// An empty name means "the primary index": the first index whose primary flag is set is returned,
// whatever its name. So Temp's IGdate is found both by "" and by "IGdate". A non-empty name is
// compared case-insensitively against index names only and ignores the primary flag.
const IndexDef* TableDef::index(const QString& n) const
{
    // Indexes are scanned in list order, so the first hit wins. In tables() each table has at most
    // one primary, and index names within a table are distinct.
    for (const auto& i : indexes) {
        // The explicit empty-name branch is needed for Temp. Without it, "" would still equal the
        // empty names of the other tables' primaries, but it would miss Temp's primary, which is
        // named. With the branch, "" means the primary on every table.
        if (n.isEmpty() ? i.primary : i.name.compare(n, Qt::CaseInsensitive) == 0)
            return &i;
    }
    // Null when nothing matches. For "" that happens on Setup and User, whose index lists are
    // empty.
    return nullptr;
}

// Returns the first index flagged primary, the same result as index(QString()), or null for a
// table without one. In tables() the null cases are Setup and User. Temp's primary is IGdate on
// its text field Gdate. Every other table's primary is the unnamed index on its AutoInc field, No
// or Num.
const IndexDef* TableDef::primaryIndex() const
{
    // The scan is the same as the empty-name case of index(), so the two functions agree on every
    // table.
    for (const auto& i : indexes)
        if (i.primary)
            return &i;
    return nullptr;
}

// Returns the first AutoInc field, or null. In tables() each table except Temp has exactly one:
// "No" in most tables, and "Num" in Account, UserList, Emoticon and Zipcode.
const FieldDef* TableDef::autoIncField() const
{
    // Scans in field order. tables() lists the AutoInc field first wherever there is one, so the
    // scan stops at the first field there.
    for (const auto& f : fields)
        if (f.type == FieldType::AutoInc)
            return &f;
    // Null for Temp, the one table here without a counter field.
    return nullptr;
}

namespace Schema {

// Returns the whole schema in the order listed below, which is not the order of creationOrder().
// The vector is a function-local static, so it is built on the first call. If two threads make
// that first call at the same time, the language serialises the initialisation. The returned
// reference, and every pointer the lookups take into it, stay valid until the program ends. The
// vector is const, so no table or field can be added or changed at run time.
const std::vector<TableDef>& tables()
{
    // Each entry is, in order: the table name (what table() compares), the file name, a third name
    // (empty for Emoticon, Email and Zipcode), the fields and the indexes. Each field is a name, a
    // FieldType, a size, a caption, a flag and a format text. The size is the width for Alpha and
    // the size for Memo, and it is 0 for every other type. Each index is a name, its components (a
    // field plus a flag), a primary flag and a fourth flag. Every primary here has that fourth
    // flag false, and every secondary index has it true.
    static const std::vector<TableDef> defs = {
    {
        QStringLiteral("GoMast"), QStringLiteral("Gomast.DB"), QStringLiteral("DbGomast"),
        {
            {QStringLiteral("No"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Gono"), FieldType::Alpha, 20, QStringLiteral("회원번호"), false, QStringLiteral("")},
            {QStringLiteral("DamdangNo"), FieldType::Alpha, 4, QStringLiteral("담당번호"), true, QStringLiteral("")},
            {QStringLiteral("DamdangName"), FieldType::Alpha, 20, QStringLiteral("담당자"), false, QStringLiteral("")},
            {QStringLiteral("Name"), FieldType::Alpha, 20, QStringLiteral("성명"), false, QStringLiteral("")},
            {QStringLiteral("NameEng"), FieldType::Alpha, 20, QStringLiteral("영문"), false, QStringLiteral("")},
            {QStringLiteral("Gubun"), FieldType::Alpha, 8, QStringLiteral("회원구분"), false, QStringLiteral("")},
            {QStringLiteral("Juno"), FieldType::Alpha, 14, QStringLiteral("주민등록번호"), false, QStringLiteral("")},
            {QStringLiteral("BirthDay"), FieldType::Alpha, 10, QStringLiteral("생일"), false, QStringLiteral("")},
            {QStringLiteral("bEm"), FieldType::Alpha, 2, QStringLiteral("양음(생)"), false, QStringLiteral("")},
            {QStringLiteral("yBirthDay"), FieldType::Alpha, 10, QStringLiteral("올해생일"), false, QStringLiteral("")},
            {QStringLiteral("Sex"), FieldType::Alpha, 2, QStringLiteral("성별"), false, QStringLiteral("")},
            {QStringLiteral("Nai"), FieldType::Number, 0, QStringLiteral("나이"), false, QStringLiteral("")},
            {QStringLiteral("Post1"), FieldType::Alpha, 7, QStringLiteral("우편번호(자)"), false, QStringLiteral("")},
            {QStringLiteral("Juso11"), FieldType::Alpha, 40, QStringLiteral("자택주소1"), false, QStringLiteral("")},
            {QStringLiteral("Juso12"), FieldType::Alpha, 40, QStringLiteral("자택주소2"), false, QStringLiteral("")},
            {QStringLiteral("Tel1"), FieldType::Alpha, 15, QStringLiteral("자택전화"), false, QStringLiteral("")},
            {QStringLiteral("HandPhone"), FieldType::Alpha, 14, QStringLiteral("휴대폰"), false, QStringLiteral("")},
            {QStringLiteral("Post2"), FieldType::Alpha, 7, QStringLiteral("우편번호(사)"), false, QStringLiteral("")},
            {QStringLiteral("Juso21"), FieldType::Alpha, 40, QStringLiteral("직장주소1"), false, QStringLiteral("")},
            {QStringLiteral("Juso22"), FieldType::Alpha, 40, QStringLiteral("직장주소2"), false, QStringLiteral("")},
            {QStringLiteral("Jikup"), FieldType::Alpha, 20, QStringLiteral("직업"), false, QStringLiteral("")},
            {QStringLiteral("Company"), FieldType::Alpha, 30, QStringLiteral("회사명"), false, QStringLiteral("")},
            {QStringLiteral("Jikwi"), FieldType::Alpha, 10, QStringLiteral("직위"), false, QStringLiteral("")},
            {QStringLiteral("Buseo"), FieldType::Alpha, 20, QStringLiteral("부서"), false, QStringLiteral("")},
            {QStringLiteral("Tel2"), FieldType::Alpha, 14, QStringLiteral("직장전화"), false, QStringLiteral("")},
            {QStringLiteral("Fax"), FieldType::Alpha, 14, QStringLiteral("직장팩스"), false, QStringLiteral("")},
            {QStringLiteral("Chuimi"), FieldType::Alpha, 40, QStringLiteral("취미"), false, QStringLiteral("")},
            {QStringLiteral("Email"), FieldType::Alpha, 40, QStringLiteral("이메일"), false, QStringLiteral("")},
            {QStringLiteral("Incount"), FieldType::Number, 0, QStringLiteral("방문수"), false, QStringLiteral(",0.;-,0.")},
            {QStringLiteral("Outcount"), FieldType::Number, 0, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("Jancount"), FieldType::Number, 0, QStringLiteral("잔여횟수"), false, QStringLiteral("")},
            {QStringLiteral("OutPay"), FieldType::Number, 0, QStringLiteral("매출금액"), false, QStringLiteral(",0.;-,0.")},
            {QStringLiteral("MiPay"), FieldType::Number, 0, QStringLiteral("미수금액"), false, QStringLiteral(",0.;-,0.")},
            {QStringLiteral("TotalPay"), FieldType::Number, 0, QStringLiteral("매출합계"), true, QStringLiteral(",0.;-,0.")},
            {QStringLiteral("BonusJanPay"), FieldType::Number, 0, QStringLiteral("포인트"), true, QStringLiteral(",0.;-,0.")},
            {QStringLiteral("FirstDate"), FieldType::Alpha, 10, QStringLiteral("등록일"), false, QStringLiteral("")},
            {QStringLiteral("LastDate"), FieldType::Alpha, 10, QStringLiteral("방문일"), false, QStringLiteral("")},
            {QStringLiteral("StartDate"), FieldType::Alpha, 10, QStringLiteral("시작일"), false, QStringLiteral("")},
            {QStringLiteral("EndDate"), FieldType::Alpha, 10, QStringLiteral("만료일"), false, QStringLiteral("")},
            {QStringLiteral("StartTime"), FieldType::Alpha, 10, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("ExpireDate"), FieldType::Alpha, 10, QStringLiteral("쿠폰만료"), false, QStringLiteral("")},
            {QStringLiteral("EndTime"), FieldType::Alpha, 10, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("Dmyn"), FieldType::Alpha, 8, QStringLiteral("발송구분"), false, QStringLiteral("")},
            {QStringLiteral("Dmto"), FieldType::Alpha, 4, QStringLiteral("발송처"), false, QStringLiteral("")},
            {QStringLiteral("RacaNo"), FieldType::Alpha, 4, QStringLiteral("락커번호"), false, QStringLiteral("")},
            {QStringLiteral("RacaStart"), FieldType::Alpha, 14, QStringLiteral("라커시작"), true, QStringLiteral("")},
            {QStringLiteral("RacaEnd"), FieldType::Alpha, 14, QStringLiteral("라커마지막"), true, QStringLiteral("")},
            {QStringLiteral("Cloth"), FieldType::Alpha, 8, QStringLiteral("대여"), false, QStringLiteral("")},
            {QStringLiteral("Status"), FieldType::Alpha, 10, QStringLiteral("상태"), true, QStringLiteral("")},
            {QStringLiteral("imgpath"), FieldType::Alpha, 255, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("Memo"), FieldType::Memo, 10, QStringLiteral("메모"), true, QStringLiteral("")},
        },
        {{QStringLiteral(""), {{QStringLiteral("No"), false}}, true, false}, {QStringLiteral("IName"), {{QStringLiteral("Name"), false}}, false, true}, {QStringLiteral("IGono"), {{QStringLiteral("Gono"), false}}, false, true}},
    },
    {
        QStringLiteral("Visit"), QStringLiteral("Visit.DB"), QStringLiteral("DbVisit"),
        {
            {QStringLiteral("No"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Gono"), FieldType::Alpha, 20, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("Name"), FieldType::Alpha, 20, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("Incount"), FieldType::Number, 0, QStringLiteral("방문수"), true, QStringLiteral("")},
            {QStringLiteral("InDate"), FieldType::Alpha, 10, QStringLiteral("방문일"), false, QStringLiteral("")},
            {QStringLiteral("InMonth"), FieldType::Alpha, 10, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("InTime"), FieldType::Alpha, 10, QStringLiteral("방문시간"), false, QStringLiteral("")},
            {QStringLiteral("InWeek"), FieldType::Alpha, 10, QStringLiteral("요일"), false, QStringLiteral("")},
        },
        {{QStringLiteral(""), {{QStringLiteral("No"), false}}, true, false}, {QStringLiteral("IGono_InDate"), {{QStringLiteral("Gono"), false}, {QStringLiteral("InDate"), true}}, false, true}},
    },
    {
        QStringLiteral("Registry"), QStringLiteral("Registry.db"), QStringLiteral("DbRegistry"),
        {
            {QStringLiteral("No"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("ProgramCode"), FieldType::Alpha, 10, QStringLiteral("코 드"), true, QStringLiteral("")},
            {QStringLiteral("ProgramName"), FieldType::Alpha, 30, QStringLiteral("프로그램명"), false, QStringLiteral("")},
            {QStringLiteral("GDate"), FieldType::Alpha, 10, QStringLiteral("등록일"), false, QStringLiteral("")},
            {QStringLiteral("GMonth"), FieldType::Alpha, 10, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("Gono"), FieldType::Alpha, 20, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("Name"), FieldType::Alpha, 20, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("DamdangNo"), FieldType::Alpha, 20, QStringLiteral("담당번호"), true, QStringLiteral("")},
            {QStringLiteral("DamdangName"), FieldType::Alpha, 20, QStringLiteral("담당명"), false, QStringLiteral("")},
            {QStringLiteral("StartDate"), FieldType::Alpha, 10, QStringLiteral("시작일"), false, QStringLiteral("")},
            {QStringLiteral("EndDate"), FieldType::Alpha, 10, QStringLiteral("종료일"), false, QStringLiteral("")},
            {QStringLiteral("StartTime"), FieldType::Alpha, 10, QStringLiteral("시작"), false, QStringLiteral("")},
            {QStringLiteral("EndTime"), FieldType::Alpha, 10, QStringLiteral("종료"), false, QStringLiteral("")},
            {QStringLiteral("Outpay"), FieldType::Number, 0, QStringLiteral("등록금액"), false, QStringLiteral(",0.;-,0.")},
            {QStringLiteral("InPay"), FieldType::Number, 0, QStringLiteral("입금액"), false, QStringLiteral(",0.;-,0.")},
            {QStringLiteral("MiPay"), FieldType::Number, 0, QStringLiteral("미수금액"), false, QStringLiteral(",0.;-,0.")},
            {QStringLiteral("Point"), FieldType::Number, 0, QStringLiteral("포인트"), true, QStringLiteral(",0.;-,0.")},
            {QStringLiteral("GubunCode"), FieldType::Alpha, 4, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("Gubun"), FieldType::Alpha, 20, QStringLiteral("구분"), true, QStringLiteral("")},
            {QStringLiteral("WeekCode"), FieldType::Alpha, 4, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("Week"), FieldType::Alpha, 20, QStringLiteral("요일"), false, QStringLiteral("")},
            {QStringLiteral("TimeCode"), FieldType::Alpha, 4, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("ProgramTime"), FieldType::Integer, 0, QStringLiteral("기간"), false, QStringLiteral("")},
            {QStringLiteral("DaesangCode"), FieldType::Alpha, 4, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("Daesang"), FieldType::Alpha, 20, QStringLiteral("대상"), true, QStringLiteral("")},
            {QStringLiteral("Incentive"), FieldType::Number, 0, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("PayGubun"), FieldType::Alpha, 10, QStringLiteral("입금구분"), false, QStringLiteral("")},
        },
        {{QStringLiteral(""), {{QStringLiteral("No"), false}}, true, false}, {QStringLiteral("IGono_Gdate"), {{QStringLiteral("Gono"), false}, {QStringLiteral("Gdate"), true}}, false, true}},
    },
    {
        QStringLiteral("Program"), QStringLiteral("Program.DB"), QStringLiteral("DbProgram"),
        {
            {QStringLiteral("No"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("ProgramCode"), FieldType::Alpha, 4, QStringLiteral("코  드"), true, QStringLiteral("")},
            {QStringLiteral("ProgramName"), FieldType::Alpha, 20, QStringLiteral("프로그램명"), false, QStringLiteral("")},
            {QStringLiteral("GubunCode"), FieldType::Alpha, 4, QStringLiteral("구분코드"), true, QStringLiteral("")},
            {QStringLiteral("Gubun"), FieldType::Alpha, 20, QStringLiteral("구분명"), false, QStringLiteral("")},
            {QStringLiteral("WeekCode"), FieldType::Alpha, 4, QStringLiteral("요일코드"), true, QStringLiteral("")},
            {QStringLiteral("Week"), FieldType::Alpha, 20, QStringLiteral("요일"), false, QStringLiteral("")},
            {QStringLiteral("TimeCode"), FieldType::Alpha, 4, QStringLiteral("시간코드"), true, QStringLiteral("")},
            {QStringLiteral("ProgramTime"), FieldType::Integer, 0, QStringLiteral("기간"), false, QStringLiteral("")},
            {QStringLiteral("DaesangCode"), FieldType::Alpha, 4, QStringLiteral("대상코드"), true, QStringLiteral("")},
            {QStringLiteral("Daesang"), FieldType::Alpha, 20, QStringLiteral("대상"), false, QStringLiteral("")},
            {QStringLiteral("Pay"), FieldType::Number, 0, QStringLiteral("금 액"), false, QStringLiteral(",0.;-,0.")},
        },
        {{QStringLiteral(""), {{QStringLiteral("No"), false}}, true, false}, {QStringLiteral("IProgramName"), {{QStringLiteral("ProgramName"), false}}, false, true}, {QStringLiteral("IProgramCode"), {{QStringLiteral("ProgramCode"), false}}, false, true}},
    },
    {
        QStringLiteral("Program2"), QStringLiteral("Program2.DB"), QStringLiteral("DbTicket"),
        {
            {QStringLiteral("No"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("ProgramCode"), FieldType::Alpha, 4, QStringLiteral("코드"), false, QStringLiteral("")},
            {QStringLiteral("ProgramName"), FieldType::Alpha, 20, QStringLiteral("프로그램명"), false, QStringLiteral("")},
            {QStringLiteral("Pay"), FieldType::Number, 0, QStringLiteral("금액"), false, QStringLiteral(",0;-,0")},
        },
        {{QStringLiteral(""), {{QStringLiteral("No"), false}}, true, false}, {QStringLiteral("IProgramName"), {{QStringLiteral("ProgramName"), false}}, false, true}, {QStringLiteral("IProgramCode"), {{QStringLiteral("ProgramCode"), false}}, false, true}},
    },
    {
        QStringLiteral("Gubun"), QStringLiteral("Gubun.DB"), QStringLiteral("DbGubun"),
        {
            {QStringLiteral("No"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("GubunCode"), FieldType::Alpha, 4, QStringLiteral("코드"), false, QStringLiteral("")},
            {QStringLiteral("Gubun"), FieldType::Alpha, 20, QStringLiteral("구 분"), false, QStringLiteral("")},
        },
        {{QStringLiteral(""), {{QStringLiteral("No"), false}}, true, false}, {QStringLiteral("IGubunCode"), {{QStringLiteral("GubunCode"), false}}, false, true}},
    },
    {
        QStringLiteral("Daesang"), QStringLiteral("Daesang.DB"), QStringLiteral("DbDaesang"),
        {
            {QStringLiteral("No"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("DaesangCode"), FieldType::Alpha, 4, QStringLiteral("코드"), false, QStringLiteral("")},
            {QStringLiteral("Daesang"), FieldType::Alpha, 20, QStringLiteral("대  상"), false, QStringLiteral("")},
        },
        {{QStringLiteral(""), {{QStringLiteral("No"), false}}, true, false}, {QStringLiteral("IDaesangCode"), {{QStringLiteral("DaesangCode"), false}}, false, true}},
    },
    {
        QStringLiteral("ProramTime"), QStringLiteral("ProramTime.DB"), QStringLiteral("DbProgramTime"),
        {
            {QStringLiteral("No"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("TimeCode"), FieldType::Alpha, 4, QStringLiteral("코드"), false, QStringLiteral("")},
            {QStringLiteral("ProgramTime"), FieldType::Integer, 0, QStringLiteral("기간"), false, QStringLiteral("")},
        },
        {{QStringLiteral(""), {{QStringLiteral("No"), false}}, true, false}, {QStringLiteral("ITimeCode"), {{QStringLiteral("TimeCode"), false}}, false, true}},
    },
    {
        QStringLiteral("Week"), QStringLiteral("Week.DB"), QStringLiteral("DbWeek"),
        {
            {QStringLiteral("No"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("WeekCode"), FieldType::Alpha, 4, QStringLiteral("코드"), false, QStringLiteral("")},
            {QStringLiteral("Week"), FieldType::Alpha, 20, QStringLiteral("요 일"), false, QStringLiteral("")},
        },
        {{QStringLiteral(""), {{QStringLiteral("No"), false}}, true, false}, {QStringLiteral("IWeekCode"), {{QStringLiteral("WeekCode"), false}}, false, true}},
    },
    {
        QStringLiteral("SangMast"), QStringLiteral("SangMast.DB"), QStringLiteral("DbSangMast"),
        {
            {QStringLiteral("No"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("SangCode"), FieldType::Alpha, 20, QStringLiteral("상품코드"), false, QStringLiteral("")},
            {QStringLiteral("SangPumName"), FieldType::Alpha, 20, QStringLiteral("상품명"), false, QStringLiteral("")},
            {QStringLiteral("Pay"), FieldType::Number, 0, QStringLiteral("금액"), false, QStringLiteral(",0.;-,0.")},
        },
        {{QStringLiteral(""), {{QStringLiteral("No"), false}}, true, false}, {QStringLiteral("ISangPumName"), {{QStringLiteral("SangPumName"), false}}, false, true}, {QStringLiteral("ISangCode"), {{QStringLiteral("SangCode"), false}}, false, true}},
    },
    {
        QStringLiteral("Inout"), QStringLiteral("Inout.DB"), QStringLiteral("DbInout"),
        {
            {QStringLiteral("No"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Gjong"), FieldType::Alpha, 20, QStringLiteral("구분"), false, QStringLiteral("")},
            {QStringLiteral("GDate"), FieldType::Alpha, 10, QStringLiteral("월일"), false, QStringLiteral("")},
            {QStringLiteral("GMonth"), FieldType::Alpha, 10, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("GWeek"), FieldType::Alpha, 2, QStringLiteral("요일"), false, QStringLiteral("")},
            {QStringLiteral("GTime"), FieldType::Alpha, 10, QStringLiteral("시간"), false, QStringLiteral("")},
            {QStringLiteral("Gono"), FieldType::Alpha, 20, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("Name"), FieldType::Alpha, 20, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("SangCode"), FieldType::Alpha, 20, QStringLiteral("상품코드"), false, QStringLiteral("")},
            {QStringLiteral("SangPumName"), FieldType::Alpha, 20, QStringLiteral("상품명"), false, QStringLiteral("")},
            {QStringLiteral("Danga"), FieldType::Number, 0, QStringLiteral("단가"), false, QStringLiteral(",0.;-,0.")},
            {QStringLiteral("su"), FieldType::Number, 0, QStringLiteral("수량"), false, QStringLiteral(",0.;-,0.")},
            {QStringLiteral("OutPay"), FieldType::Number, 0, QStringLiteral("금액"), false, QStringLiteral(",0.;-,0.")},
            {QStringLiteral("InPay"), FieldType::Number, 0, QStringLiteral("입금액"), false, QStringLiteral(",0.;-,0.")},
            {QStringLiteral("MiPay"), FieldType::Number, 0, QStringLiteral("미수금액"), false, QStringLiteral(",0.;-,0.")},
            {QStringLiteral("Point"), FieldType::Number, 0, QStringLiteral("포인트"), true, QStringLiteral(",0.;-,0.")},
            {QStringLiteral("PayGubun"), FieldType::Alpha, 10, QStringLiteral("입금구분"), false, QStringLiteral("")},
        },
        {{QStringLiteral(""), {{QStringLiteral("No"), false}}, true, false}, {QStringLiteral("IGono_Gdate"), {{QStringLiteral("Gono"), false}, {QStringLiteral("Gdate"), true}}, false, true}},
    },
    {
        QStringLiteral("Inout2"), QStringLiteral("Inout2.DB"), QStringLiteral("DbInout2"),
        {
            {QStringLiteral("No"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("GDate"), FieldType::Alpha, 10, QStringLiteral("입장일"), false, QStringLiteral("")},
            {QStringLiteral("GMonth"), FieldType::Alpha, 10, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("GWeek"), FieldType::Alpha, 2, QStringLiteral("요일"), false, QStringLiteral("")},
            {QStringLiteral("GTime"), FieldType::Alpha, 10, QStringLiteral("시간"), false, QStringLiteral("")},
            {QStringLiteral("SangCode"), FieldType::Alpha, 20, QStringLiteral("코드"), true, QStringLiteral("")},
            {QStringLiteral("SangPumName"), FieldType::Alpha, 20, QStringLiteral("프로그램명"), false, QStringLiteral("")},
            {QStringLiteral("Danga"), FieldType::Number, 0, QStringLiteral("금액"), false, QStringLiteral(",0;-,0")},
            {QStringLiteral("su"), FieldType::Number, 0, QStringLiteral("인원"), false, QStringLiteral(",0;-,0")},
            {QStringLiteral("OutPay"), FieldType::Number, 0, QStringLiteral("합계금액"), false, QStringLiteral(",0;-,0")},
        },
        {{QStringLiteral(""), {{QStringLiteral("No"), false}}, true, false}, {QStringLiteral("IGdate"), {{QStringLiteral("GDate"), false}}, false, true}},
    },
    {
        QStringLiteral("Inout3"), QStringLiteral("Inout3.DB"), QStringLiteral("DbInout3"),
        {
            {QStringLiteral("No"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("GDate"), FieldType::Alpha, 10, QStringLiteral("판매일"), false, QStringLiteral("")},
            {QStringLiteral("GMonth"), FieldType::Alpha, 10, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("GWeek"), FieldType::Alpha, 2, QStringLiteral("요일"), false, QStringLiteral("")},
            {QStringLiteral("GTime"), FieldType::Alpha, 10, QStringLiteral("시간"), false, QStringLiteral("")},
            {QStringLiteral("Gono"), FieldType::Alpha, 20, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("Name"), FieldType::Alpha, 20, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("SangPumName"), FieldType::Alpha, 20, QStringLiteral("상품명"), false, QStringLiteral("")},
            {QStringLiteral("OutPay"), FieldType::Number, 0, QStringLiteral("금액"), false, QStringLiteral(",0;-,0")},
            {QStringLiteral("Point"), FieldType::Number, 0, QStringLiteral("포인트"), true, QStringLiteral(",0;-,0")},
            {QStringLiteral("Cnt"), FieldType::Integer, 0, QStringLiteral("이용횟수"), false, QStringLiteral(",0;-,0")},
            {QStringLiteral("ExpireDate"), FieldType::Alpha, 10, QStringLiteral("만료일"), false, QStringLiteral("")},
            {QStringLiteral("PayGubun"), FieldType::Alpha, 10, QStringLiteral("입금구분"), false, QStringLiteral("")},
        },
        {{QStringLiteral(""), {{QStringLiteral("No"), false}}, true, false}, {QStringLiteral("IGono_Gdate"), {{QStringLiteral("Gono"), false}, {QStringLiteral("Gdate"), true}}, false, true}},
    },
    {
        QStringLiteral("Raca"), QStringLiteral("Raca.DB"), QStringLiteral("DbRaca"),
        {
            {QStringLiteral("No"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("RacaNo"), FieldType::Integer, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Gono"), FieldType::Alpha, 20, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Name"), FieldType::Alpha, 20, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("sDate"), FieldType::Alpha, 10, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("eDate"), FieldType::Alpha, 10, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Pay"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("prePay"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Status"), FieldType::Logical, 0, QStringLiteral(""), false, QStringLiteral("")},
        },
        {{QStringLiteral(""), {{QStringLiteral("No"), false}}, true, false}, {QStringLiteral("IGono"), {{QStringLiteral("Gono"), false}}, false, true}, {QStringLiteral("IRacaNo"), {{QStringLiteral("RacaNo"), false}}, false, true}},
    },
    {
        QStringLiteral("Raca1"), QStringLiteral("Raca1.DB"), QStringLiteral("DbRaca1"),
        {
            {QStringLiteral("No"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("RacaNo"), FieldType::Integer, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Gono"), FieldType::Alpha, 20, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Name"), FieldType::Alpha, 20, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("sDate"), FieldType::Alpha, 10, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("eDate"), FieldType::Alpha, 10, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Pay"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("prePay"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Status"), FieldType::Logical, 0, QStringLiteral(""), false, QStringLiteral("")},
        },
        {{QStringLiteral(""), {{QStringLiteral("No"), false}}, true, false}, {QStringLiteral("IGono"), {{QStringLiteral("Gono"), false}}, false, true}, {QStringLiteral("IRacaNo"), {{QStringLiteral("RacaNo"), false}}, false, true}},
    },
    {
        QStringLiteral("RacaUsed"), QStringLiteral("RacaUsed.DB"), QStringLiteral("DbRacaUsed"),
        {
            {QStringLiteral("No"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Gubun"), FieldType::Alpha, 10, QStringLiteral("구분"), false, QStringLiteral("")},
            {QStringLiteral("GDate"), FieldType::Alpha, 10, QStringLiteral("판매일"), false, QStringLiteral("")},
            {QStringLiteral("GMonth"), FieldType::Alpha, 10, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("Gtime"), FieldType::Alpha, 10, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("RacaNo"), FieldType::Integer, 0, QStringLiteral("라카번호"), false, QStringLiteral("")},
            {QStringLiteral("Gono"), FieldType::Alpha, 20, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("Name"), FieldType::Alpha, 20, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("sDate"), FieldType::Alpha, 10, QStringLiteral("시작일"), false, QStringLiteral("")},
            {QStringLiteral("eDate"), FieldType::Alpha, 10, QStringLiteral("만료일"), false, QStringLiteral("")},
            {QStringLiteral("Pay"), FieldType::Number, 0, QStringLiteral("판매금액"), false, QStringLiteral("###,##0")},
            {QStringLiteral("prePay"), FieldType::Number, 0, QStringLiteral("보증금"), false, QStringLiteral("###,##0")},
        },
        {{QStringLiteral(""), {{QStringLiteral("No"), false}}, true, false}, {QStringLiteral("IGono_GDate"), {{QStringLiteral("Gono"), false}, {QStringLiteral("GDate"), true}}, false, true}},
    },
    {
        QStringLiteral("Account"), QStringLiteral("Account.DB"), QStringLiteral("DbAccount"),
        {
            {QStringLiteral("Num"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("GDate"), FieldType::Alpha, 10, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("GaejungCode"), FieldType::Alpha, 4, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("GaejungName"), FieldType::Alpha, 30, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("InOutText"), FieldType::Alpha, 30, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Inpay"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral(",0;-,0")},
            {QStringLiteral("Outpay"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral(",0;-,0")},
            {QStringLiteral("Janpay"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral(",0;-,0")},
        },
        {{QStringLiteral(""), {{QStringLiteral("Num"), false}}, true, false}, {QStringLiteral("iGDate"), {{QStringLiteral("GDate"), false}, {QStringLiteral("Num"), false}}, false, true}},
    },
    {
        QStringLiteral("GAEJUNG"), QStringLiteral("GAEJUNG.DB"), QStringLiteral("DbGaejung"),
        {
            {QStringLiteral("No"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("GaejungCode"), FieldType::Alpha, 4, QStringLiteral("계정코드"), false, QStringLiteral("")},
            {QStringLiteral("GaejungName"), FieldType::Alpha, 30, QStringLiteral("계정명"), false, QStringLiteral("")},
            {QStringLiteral("InorOut"), FieldType::Alpha, 10, QStringLiteral("구분"), false, QStringLiteral("")},
        },
        {{QStringLiteral(""), {{QStringLiteral("No"), false}}, true, false}, {QStringLiteral("iGaejungCode"), {{QStringLiteral("GaejungCode"), false}}, false, true}},
    },
    {
        QStringLiteral("DamDang"), QStringLiteral("DamDang.DB"), QStringLiteral("DbDamdang"),
        {
            {QStringLiteral("No"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("DamdangNo"), FieldType::Alpha, 4, QStringLiteral("코드"), false, QStringLiteral("")},
            {QStringLiteral("DamdangName"), FieldType::Alpha, 20, QStringLiteral("성명"), false, QStringLiteral("")},
            {QStringLiteral("Tel1"), FieldType::Alpha, 15, QStringLiteral("전화"), false, QStringLiteral("")},
            {QStringLiteral("Tel2"), FieldType::Alpha, 15, QStringLiteral("전화"), false, QStringLiteral("")},
            {QStringLiteral("Tel3"), FieldType::Alpha, 15, QStringLiteral("전화"), false, QStringLiteral("")},
            {QStringLiteral("Juno"), FieldType::Alpha, 14, QStringLiteral("주민등록번호"), false, QStringLiteral("")},
            {QStringLiteral("BirthDay"), FieldType::Alpha, 10, QStringLiteral("생 일"), false, QStringLiteral("")},
            {QStringLiteral("Em"), FieldType::Alpha, 2, QStringLiteral("양음"), false, QStringLiteral("")},
            {QStringLiteral("yBirthDay"), FieldType::Alpha, 10, QStringLiteral("올해생일"), false, QStringLiteral("")},
            {QStringLiteral("Post1"), FieldType::Alpha, 7, QStringLiteral("우편번호"), false, QStringLiteral("")},
            {QStringLiteral("Juso1"), FieldType::Alpha, 40, QStringLiteral("주소1"), false, QStringLiteral("")},
            {QStringLiteral("Juso2"), FieldType::Alpha, 40, QStringLiteral("주소2"), false, QStringLiteral("")},
            {QStringLiteral("Pay"), FieldType::Number, 0, QStringLiteral("급여"), false, QStringLiteral(",0.;-,0.")},
        },
        {{QStringLiteral(""), {{QStringLiteral("No"), false}}, true, false}, {QStringLiteral("IDamdangNo"), {{QStringLiteral("DamdangNo"), false}}, false, true}, {QStringLiteral("IDamdangName"), {{QStringLiteral("DamdangName"), false}}, false, true}},
    },
    {
        QStringLiteral("Setup"), QStringLiteral("Setup.DB"), QStringLiteral("DbSetUp"),
        {
            {QStringLiteral("No"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Reader"), FieldType::Alpha, 10, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Port"), FieldType::Alpha, 4, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("ReadStart"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("ReadEnd"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("CashRate"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("CreditRate"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("IncentRate"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("BirthChk"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("MarryChk"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("BackupDate"), FieldType::Alpha, 10, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("BackupChk"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Printer"), FieldType::Alpha, 20, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Port2"), FieldType::Alpha, 4, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("PrinterUse"), FieldType::Logical, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("TitleStr"), FieldType::Alpha, 40, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("EndStr"), FieldType::Alpha, 40, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("BackupPath"), FieldType::Alpha, 255, QStringLiteral(""), false, QStringLiteral("")},
        },
        {},
    },
    {
        QStringLiteral("User"), QStringLiteral("User.DB"), QStringLiteral("DbUser"),
        {
            {QStringLiteral("No"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Sangho"), FieldType::Alpha, 40, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("SaNo"), FieldType::Alpha, 12, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Uptae"), FieldType::Alpha, 30, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Jongmok"), FieldType::Alpha, 30, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Name"), FieldType::Alpha, 10, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Post"), FieldType::Alpha, 7, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Juso1"), FieldType::Alpha, 40, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Juso2"), FieldType::Alpha, 40, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Juso"), FieldType::Alpha, 26, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Tel"), FieldType::Alpha, 14, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Fax"), FieldType::Alpha, 14, QStringLiteral(""), false, QStringLiteral("")},
        },
        {},
    },
    {
        QStringLiteral("UserList"), QStringLiteral("UserList.DB"), QStringLiteral("DbUserList"),
        {
            {QStringLiteral("Num"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("dName"), FieldType::Alpha, 20, QStringLiteral("성명"), false, QStringLiteral("")},
            {QStringLiteral("Passwd"), FieldType::Alpha, 128, QStringLiteral(""), true, QStringLiteral("")},
            {QStringLiteral("Level"), FieldType::Alpha, 10, QStringLiteral("권한"), false, QStringLiteral("")},
        },
        {{QStringLiteral(""), {{QStringLiteral("Num"), false}}, true, false}},
    },
    {
        QStringLiteral("Temp"), QStringLiteral("Temp.DB"), QStringLiteral("DbTemp"),
        {
            {QStringLiteral("Gdate"), FieldType::Alpha, 10, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("ProPayCash"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("ProPayCredit"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("CupPayCash"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("CupPayCredit"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("SalePayCash"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("SalePayCredit"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("SalePayPoint"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("IpjangPay"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("RacaPay"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("TotalCashPay"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("TotalCreditPay"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("ProMiPay"), FieldType::Number, 0, QStringLiteral(""), false, QStringLiteral("")},
        },
        {{QStringLiteral("IGdate"), {{QStringLiteral("Gdate"), false}}, true, false}},
    },
    {
        QStringLiteral("Emoticon"), QStringLiteral("Emoticon.DB"), QStringLiteral(""),
        {
            {QStringLiteral("Num"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Gubun"), FieldType::Integer, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("aText"), FieldType::Alpha, 90, QStringLiteral(""), false, QStringLiteral("")},
        },
        {{QStringLiteral(""), {{QStringLiteral("Num"), false}}, true, false}},
    },
    {
        QStringLiteral("Email"), QStringLiteral("Email.DB"), QStringLiteral(""),
        {
            {QStringLiteral("No"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Name"), FieldType::Alpha, 20, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Email"), FieldType::Alpha, 40, QStringLiteral(""), false, QStringLiteral("")},
        },
        {{QStringLiteral(""), {{QStringLiteral("No"), false}}, true, false}},
    },
    {
        QStringLiteral("Zipcode"), QStringLiteral("Zipcode.db"), QStringLiteral(""),
        {
            {QStringLiteral("Num"), FieldType::AutoInc, 0, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Zipcode"), FieldType::Alpha, 6, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Sido"), FieldType::Alpha, 4, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Gugun"), FieldType::Alpha, 15, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Dong"), FieldType::Alpha, 25, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Ri"), FieldType::Alpha, 30, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("Bunji"), FieldType::Alpha, 20, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("iland"), FieldType::Alpha, 30, QStringLiteral(""), false, QStringLiteral("")},
            {QStringLiteral("abulk"), FieldType::Alpha, 30, QStringLiteral(""), false, QStringLiteral("")},
        },
        {{QStringLiteral(""), {{QStringLiteral("Num"), false}}, true, false}, {QStringLiteral("Idong"), {{QStringLiteral("Dong"), false}}, false, true}},
    },
    };
    // The same vector is returned on every call. Field names recur across tables with different
    // types and sizes, so always take a field from its own table. For example, DamdangNo is Alpha
    // 4 in GoMast and Alpha 20 in Registry, Name is Alpha 20 in GoMast and Alpha 10 in User, and
    // RacaNo is Alpha 4 in GoMast but Integer in Raca.
    return defs;
}

// Returns the 26 table names in a fixed order of its own, different from the order of tables(). It
// currently names the same 26 tables as tables(), with the same spelling, but nothing here checks
// that the two lists agree. A table added to or renamed in only one list leaves them out of step,
// and resolving a name from this list through table() then gives null.
const QStringList& creationOrder()
{
    // This list is static like tables(): it is built once on first call, shared by all callers,
    // and never modified.
    static const QStringList order = {
        QStringLiteral("Account"), QStringLiteral("GAEJUNG"), QStringLiteral("Daesang"),
        QStringLiteral("DamDang"), QStringLiteral("Email"), QStringLiteral("GoMast"),
        QStringLiteral("Gubun"), QStringLiteral("Inout"), QStringLiteral("Inout2"),
        QStringLiteral("Inout3"), QStringLiteral("Program"), QStringLiteral("Program2"),
        QStringLiteral("ProramTime"), QStringLiteral("Raca"), QStringLiteral("Raca1"),
        QStringLiteral("RacaUsed"), QStringLiteral("Registry"), QStringLiteral("SangMast"),
        QStringLiteral("Setup"), QStringLiteral("Temp"), QStringLiteral("User"),
        QStringLiteral("Emoticon"), QStringLiteral("Visit"), QStringLiteral("Week"),
        QStringLiteral("UserList"), QStringLiteral("Zipcode"),
    };
    // Callers get a reference to the shared list, not a copy.
    return order;
}

// Strips the extension by dropping everything from the last dot onward. So "Gomast.DB" gives
// "Gomast", "Registry.db" gives "Registry", and a name without a dot comes back unchanged. Only
// the last dot counts, so "a.b.DB" gives "a.b". Any directory part is kept, so "data/Gomast.DB"
// gives "data/Gomast", which table() will not match to any table.
QString baseName(const QString& nameOrFile)
{
    // lastIndexOf returns -1 when there is no dot, and the next line treats -1 as "no extension".
    const int dot = nameOrFile.lastIndexOf(QLatin1Char('.'));
    // left(dot) keeps the characters before the dot and excludes the dot itself.
    return dot < 0 ? nameOrFile : nameOrFile.left(dot);
}

// Finds a table by name or file name. The argument goes through baseName() and is compared
// case-insensitively with each table's name, not its file field. Every file name in tables() is
// its table name plus an extension, ignoring case, so passing any entry's file name returns that
// entry. For example, "ProramTime.DB" and "proramtime" both give the ProramTime table. The result
// is null when nothing matches; otherwise the pointer stays valid for the whole run.
const TableDef* table(const QString& nameOrFile)
{
    // The extension is cut before comparing, so "Program2.DB" becomes "Program2". It does not
    // become "Program", because only the text after the last dot is dropped.
    const QString base = baseName(nameOrFile);
    // A linear scan over 26 entries. Table names in tables() are distinct even ignoring case, so
    // the first match is the only one.
    for (const auto& t : tables())
        if (t.name.compare(base, Qt::CaseInsensitive) == 0)
            return &t;
    // The comparison is whole-string, so a name that matches only a prefix gives null. For
    // example, "User" never resolves to UserList, and "Program" never resolves to Program2.
    return nullptr;
}

// Gives a short type code for a field: the letter of its FieldType, with the size appended for the
// types that carry one. Worked values from tables(): GoMast's Gono (Alpha, size 20) gives "A20",
// Nai gives "N", Registry's ProgramTime gives "I", each table's No gives "+", Raca's Status gives
// "L", and GoMast's Memo (size 10) gives "M(10)".
QString typeText(const FieldDef& f)
{
    // Only Alpha and Memo read f.size. For the other types the size has no effect on the result,
    // and those entries in tables() carry 0 there.
    switch (f.type) {
    // arg() writes the size in plain decimal without padding, so Alpha 4 gives "A4" and Alpha 255
    // gives "A255".
    case FieldType::Alpha: return QStringLiteral("A%1").arg(f.size);
    case FieldType::Number: return QStringLiteral("N");
    case FieldType::Integer: return QStringLiteral("I");
    case FieldType::AutoInc: return QStringLiteral("+");
    case FieldType::Logical: return QStringLiteral("L");
    // Memo puts its size in parentheses, unlike Alpha, which appends the number directly.
    case FieldType::Memo: return QStringLiteral("M(%1)").arg(f.size);
    }
    // Reached only for a type value that no case above names; the caller then gets an empty string
    // rather than an error.
    return {};
}

}  // namespace Schema
