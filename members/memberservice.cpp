/*
 * Member operations that work both through the data module's datasets and through direct SQL: name
 * propagation, postcode and member search, number lookup and checks, and renumbering a member.
 * ChangeMemberNumber checks the new number's text, then tests it against the GoMast dataset. Under
 * an exclusive transaction and a table lock it checks the stored row again, moves the number
 * through the related tables, renames the photo file and updates the member row. PhotoRenames
 * records each file rename so that a failure undoes the files along with the rollback. Afterwards
 * the datasets are refreshed and positioned on the member.
 */
#include "members/memberservice.h"

#include "common/appstate.h"
#include "common/textutil.h"
#include "data/dm.h"
#include "members/membernumber.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString GonoField = QStringLiteral("Gono");
const QString GonoIndex = QStringLiteral("IGono");
const QString UnsafeNumberRule
    = QStringLiteral("회원번호에는 / \\ : * ? \" < > | 와 \"..\", 제어문자를 쓸 수 없고,\r"
                     "공백이나 \".\"으로 시작하거나 끝날 수 없습니다.");

// Returns 0 when Schema has no such table or field.
int fieldSize(const QString& table, const QString& field)
{
    const TableDef* def = Schema::table(table);
    const FieldDef* f = def ? def->field(field) : nullptr;
    return f ? f->size : 0;
}

// The new number was given to another member in the meantime.
struct NumberTaken { };

// Runs the statements as one unit, inside or outside the caller's transaction
// (a savepoint inside it).
template <typename F> void asOneUnit(Database& db, F&& f)
{
    // The commit is reached only when f returns normally.
    Transaction tx(db);
    f();
    tx.commit();
}

// Renames done for a number change, undone when the change fails.
class PhotoRenames {
public:
    // Any rename not released by keep() is reverted when the object leaves scope, including when
    // an exception unwinds the stack.
    ~PhotoRenames() { undo(); }
    void rename(const QString& from, const QString& to)
    {
        // A failed rename throws before it is recorded, so undo only reverses renames that
        // actually happened.
        if (!QFile::rename(from, to))
            throw DbError(QStringLiteral("사진 파일의 이름을 바꿀 수 없습니다.\r%1").arg(from));
        m_done.append({ from, to });
    }
    // Called after the commit, so the destructor then leaves the new names in place.
    void keep() { m_done.clear(); }
    void undo()
    {
        while (!m_done.isEmpty()) {
            // Renames are undone newest first. Example: after "0034.jpg" is moved aside to
            // "0034.jpg.old" and then "0012.jpg" is renamed to "0034.jpg", the undo moves
            // "0034.jpg" back to "0012.jpg" and then "0034.jpg.old" back to "0034.jpg".
            const auto [from, to] = m_done.takeLast();
            // The result of the reverse rename is not checked.
            QFile::rename(to, from);
        }
    }

private:
    QList<std::pair<QString, QString>> m_done;
};

// A free name beside the file for a photo that has to make room.
QString asideName(const QString& file)
{
    // Example: "0034.jpg" gives "0034.jpg.old", then "0034.jpg.old1", "0034.jpg.old2" and so on
    // while each name exists.
    QString name = file + QStringLiteral(".old");
    for (int i = 1; QFileInfo::exists(name); ++i)
        name = file + QStringLiteral(".old%1").arg(i);
    return name;
}

void refreshMemberTables(TDm& dm)
{
    // Null and closed datasets are skipped; only open ones are refreshed.
    for (Dataset* ds :
        { dm.DbVisit, dm.DbRegistry, dm.DbInout, dm.DbInout3, dm.DbRacaUsed, dm.DbRaca, dm.DbRaca1 })
        if (ds && ds->isActive())
            ds->refresh();
}

} // namespace

void PropagateMemberName(Database& db, const QString& gono, const QString& name)
{
    static const QStringList tables {
        QStringLiteral("Inout"),
        QStringLiteral("Inout3"),
        QStringLiteral("Raca"),
        // The women's lockers show the renter's name on the locker map as the
        // men's do, so they follow a new name too.
        QStringLiteral("Raca1"),
        QStringLiteral("RacaUsed"),
        QStringLiteral("Registry"),
        QStringLiteral("Visit"),
    };
    // Each table gets the name cut by Cp949Truncate to its own Name field size. When the schema
    // gives no size, the name is written whole.
    asOneUnit(db, [&] {
        for (const QString& table : tables) {
            const int size = fieldSize(table, QStringLiteral("Name"));
            const QString value = size > 0 ? Cp949Truncate(name, size) : name;
            db.exec(QStringLiteral("UPDATE %1 SET Name = ? WHERE Gono = ?").arg(table), { value, gono });
        }
    });
}

QList<PostcodeRow> FindPostcodes(Database& db, const QString& dongPart)
{
    // Dong is matched with the database's contains condition and ContainsPattern, and the rows
    // come back in Num order.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT Zipcode, Sido, Gugun, Dong, Ri, iland, Bunji, abulk FROM Zipcode WHERE %1 "
                       "ORDER BY Num")
            .arg(db.containsCondition(QStringLiteral("Dong"))),
        { ContainsPattern(dongPart) });
    QList<PostcodeRow> rows;
    while (Database::next(q)) {
        PostcodeRow r;
        r.zipcode = q.value(0).toString();
        r.sido = q.value(1).toString();
        r.gugun = q.value(2).toString();
        r.dong = q.value(3).toString();
        r.ri = q.value(4).toString();
        r.iland = q.value(5).toString();
        r.bunji = q.value(6).toString();
        r.abulk = q.value(7).toString();
        rows.append(r);
    }
    return rows;
}

QString PostcodeAddressLine(const PostcodeRow& row)
{
    // Bunji and abulk are left out. An empty part still adds its separator, so an empty ri gives
    // two spaces between dong and iland.
    return QStringList { row.sido, row.gugun, row.dong, row.ri, row.iland }.join(QLatin1Char(' '));
}

QString ContainsPattern(const QString& text)
{
    return Database::containsPattern(text);
}

QString CleanSearchText(const QString& text)
{
    // Every apostrophe is removed after trimming: " O'Neil " becomes "ONeil".
    QString t = text.trimmed();
    t.remove(QLatin1Char('\''));
    return t;
}

const QList<MemberSearchColumn>& MemberSearchColumns()
{
    static const QList<MemberSearchColumn> columns {
        { QStringLiteral("Gono"), QStringLiteral("회원번호"), 8 },
        { QStringLiteral("Name"), QStringLiteral("성명"), 10 },
        { QStringLiteral("Tel1"), QStringLiteral("자택전화"), 15 },
        { QStringLiteral("HandPhone"), QStringLiteral("이동전화"), 15 },
        { QStringLiteral("NameEng"), QStringLiteral("영문이름"), 10 },
    };
    return columns;
}

QString MemberSearchFieldName(MemberSearchField field)
{
    switch (field) {
    case MemberSearchField::Tel1:
        return QStringLiteral("Tel1");
    case MemberSearchField::HandPhone:
        return QStringLiteral("HandPhone");
    case MemberSearchField::Name:
        return QStringLiteral("Name");
    case MemberSearchField::NameEng:
        return QStringLiteral("NameEng");
    }
    // Reached only for a value outside the enum, which falls back to Name.
    return QStringLiteral("Name");
}

void SearchMembers(Dataset& result, MemberSearchField field, const QString& text)
{
    // The new filter replaces the old one. The dataset is opened only if it is not open already.
    result.setContainsFilter(MemberSearchFieldName(field), text);
    if (!result.isActive())
        result.open();
}

MemberLookup LocateMemberByNumber(TDm& dm, const QString& text)
{
    // Text that is not a whole number returns InvalidNumber before the dataset is touched.
    const QString number = MemberNumberFromText(text, SetupReadEnd(dm));
    if (number.isEmpty())
        return MemberLookup::InvalidNumber;
    // The Gono index must be set for findKey to search by number. On success the dataset is left
    // on the member.
    dm.DbGomast->setIndexName(GonoIndex);
    return dm.DbGomast->findKey({ number }) ? MemberLookup::Found : MemberLookup::NotFound;
}

QString MemberNumberError(const QString& number)
{
    static const QString unsafe = QStringLiteral("/\\:*?\"<>|");
    // Examples that are rejected: "12.", " 12", ".12" and "a..b".
    bool bad = number.contains(QLatin1String("..")) || number.startsWith(QLatin1Char(' '))
        || number.endsWith(QLatin1Char(' ')) || number.startsWith(QLatin1Char('.'))
        || number.endsWith(QLatin1Char('.'));
    // Control characters such as a tab, and Unicode format characters, are rejected like the
    // listed symbols.
    for (const QChar c : number)
        if (unsafe.contains(c) || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            bad = true;
    if (bad)
        return QStringLiteral("회원번호에 쓸 수 없는 문자가 있습니다.\r\r") + UnsafeNumberRule;
    // The length is counted with Cp949Length against the GoMast Gono field size. The message
    // states 20 characters, or 10 in Hangul.
    if (Cp949Length(number) > fieldSize(QStringLiteral("GoMast"), GonoField))
        return QStringLiteral("회원번호가 너무 깁니다.\r\r회원번호는 %1자(한글은 %2자)까지입니다.")
            .arg(MemberNumberFieldSize)
            .arg(MemberNumberFieldSize / 2);
    return QString();
}

QString GonoChangeMessage(GonoChange result)
{
    switch (result) {
    case GonoChange::Changed:
        return QString();
    case GonoChange::EmptyNewNumber:
        return QStringLiteral("새번호를 입력하세요.");
    case GonoChange::NewNumberTooLong:
        return QStringLiteral("새번호가 너무 깁니다.\r\r회원번호는 %1자(한글은 %2자)까지입니다.")
            .arg(MemberNumberFieldSize)
            .arg(MemberNumberFieldSize / 2);
    case GonoChange::UnsafeNewNumber:
        return QStringLiteral("새번호에 쓸 수 없는 문자가 있습니다.\r\r") + UnsafeNumberRule;
    case GonoChange::NewNumberExists:
        return QStringLiteral("이미 있는 번호입니다.\r\r다른 번호를 입력하세요");
    case GonoChange::UnknownOldNumber:
        return QStringLiteral("기존번호에 해당하는 회원이 없습니다.");
    }
    return QString();
}

// The number moves in one transaction rather than row by row: a failure half
// way would otherwise leave a member whose sales, visits or locker still carry
// the old number.
GonoChange ChangeMemberNumber(TDm& dm, const QString& oldNo, const QString& newNo, const QString& imagePath)
{
    // The checks run in order: empty, then too long, then unsafe. So an over-long number with a
    // bad character reports NewNumberTooLong.
    const QString number = newNo.trimmed();
    if (number.isEmpty())
        return GonoChange::EmptyNewNumber;
    if (Cp949Length(number) > fieldSize(QStringLiteral("GoMast"), GonoField))
        return GonoChange::NewNumberTooLong;
    if (!MemberNumberError(number).isEmpty())
        return GonoChange::UnsafeNewNumber;

    Dataset& gomast = *dm.DbGomast;
    // Ordering commits the member row being entered or edited.
    gomast.setIndexName(GonoIndex);
    // Kept so the cursor can return to where it was if the new number turns out to be taken.
    const qint64 startRow = gomast.rowId();
    if (gomast.findKey({ number })) {
        // After the probe the cursor rests on the other member. It goes back to the old number's
        // member, or failing that to the starting row when there was one.
        if (!gomast.findKey({ oldNo }) && startRow != 0)
            gomast.gotoRowId(startRow);
        return GonoChange::NewNumberExists;
    }
    if (!gomast.findKey({ oldNo }))
        return GonoChange::UnknownOldNumber;

    // Every later statement is keyed by No. stored is the number exactly as saved, which may
    // differ from the typed oldNo.
    const QVariant memberKey = gomast.value(QStringLiteral("No"));
    const QString stored = gomast.asString(GonoField);
    const QString imgpath = gomast.asString(QStringLiteral("imgpath"));
    Database& db = dm.database();
    PhotoRenames photos;
    try {
        // Alone: the number moves through every table while no unit of work
        // of another desk (a check-in, a sale) holds rows of the member.
        Transaction tx(db, Transaction::Hold::Alone);
        // Checked again under the lock: another desk may have renumbered this
        // member, or given the new number away, since this desk read them.
        // No other desk gives the new number out meanwhile.
        db.lockTable(QStringLiteral("GoMast"));
        const QVariant now = db.scalar(QStringLiteral("SELECT Gono FROM GoMast WHERE No = ?"), { memberKey });
        // Null means the row was deleted; a different number means it was renumbered. Both end as
        // a conflict, and the rollback undoes nothing yet.
        if (now.isNull() || now.toString() != stored)
            throw DbError::conflict();
        // The recheck ignores letter case, as MemberNumberTaken does.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM GoMast WHERE %1")
                          .arg(db.equalsIgnoringCase(GonoField)),
                  { number })
                .toLongLong()
            > 0)
            throw NumberTaken {};
        // Every row carrying the old number in these four tables takes the new one.
        for (const char* table : { "Inout", "Inout3", "Visit", "Registry" })
            db.exec(QStringLiteral("UPDATE %1 SET Gono = ? WHERE Gono = ?").arg(QLatin1String(table)),
                { number, stored });
        // The member's locker in the men's and in the women's locker room.
        for (const char* table : { "Raca", "Raca1" }) {
            // Only the lowest-No locker carrying the old number in each table takes the new
            // number.
            QSqlQuery first = db.exec(
                QStringLiteral("SELECT No FROM %1 WHERE Gono = ? ORDER BY No").arg(QLatin1String(table)),
                { stored });
            if (!Database::next(first))
                continue;
            const QVariant key = first.value(0);
            // The select is finished before the update runs on the same table.
            first.finish();
            db.exec(QStringLiteral("UPDATE %1 SET Gono = ? WHERE No = ?").arg(QLatin1String(table)),
                { number, key });
        }
        QString newImgpath = imgpath;
        const QString photo = PhotoPath(imagePath, imgpath);
        // The photo is renamed only when the stored name points to an existing regular file;
        // otherwise imgpath is kept unchanged.
        if (!photo.isEmpty() && QFileInfo(photo).isFile()) {
            newImgpath = number + QStringLiteral(".jpg");
            const QString target = PhotoPath(imagePath, newImgpath);
            if (target.isEmpty())
                throw DbError(QStringLiteral("사진 파일의 이름을 바꿀 수 없습니다.\r%1").arg(newImgpath));
            // Example: renumbering "0012" to "0034" renames "0012.jpg" to "0034.jpg". A file
            // already named "0034.jpg" is first moved aside.
            if (QFileInfo(target).absoluteFilePath() != QFileInfo(photo).absoluteFilePath()) {
                if (QFileInfo::exists(target))
                    photos.rename(target, asideName(target));
                photos.rename(photo, target);
            }
        }
        // The member row changes last, with its number and photo name together.
        db.exec(QStringLiteral("UPDATE GoMast SET Gono = ?, imgpath = ? WHERE No = ?"),
            { number, newImgpath, memberKey });
        tx.commit();
        // Released only after the commit has succeeded, so a failed commit still reverts the
        // files.
        photos.keep();
    } catch (const NumberTaken&) {
        // No file has been renamed at this point. The dataset is resynced and left on the member's
        // unchanged number.
        gomast.refresh();
        gomast.findKey({ stored });
        return GonoChange::NewNumberExists;
    } catch (...) {
        // The files are restored first. Errors while resyncing the datasets are swallowed so that
        // the original exception is the one rethrown.
        photos.undo();
        try {
            gomast.refresh();
            gomast.findKey({ stored });
            refreshMemberTables(dm);
        } catch (...) {
        }
        throw;
    }
    // On success the GoMast dataset is positioned on the member's new number.
    gomast.refresh();
    gomast.findKey({ number });
    refreshMemberTables(dm);
    return GonoChange::Changed;
}
