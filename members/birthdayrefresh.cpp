/*
 * Reads every GoMast row into memory first, then works out this year's birthday and age for each
 * row whose BirthDay is a date, and writes only the rows whose values differ. All writes use one
 * prepared update, inside one transaction per chunk of rows. After each commit the progress
 * callback decides whether to go on, so stopping keeps every committed chunk. MemberCount is a
 * separate count of the same table.
 */
#include "members/birthdayrefresh.h"

#include "common/textutil.h"
#include "data/database.h"
#include "members/solarlunar.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace {

// One GoMast row as it stood before any write. The date fields are filled only when hasDate, so a
// row without a date carries just its number.
struct MemberRow {
    qint64 no = 0;
    bool hasDate = false; // BirthDay is a date: the row may change
    QString birthDay; // "YYYY-MM-DD" when hasDate
    QString bEm;
    QString yBirthDay;
    QVariant nai;
};

} // namespace

int MemberCount(Database& db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM GoMast")).toInt();
}

BirthdayRefreshResult RefreshBirthdays(
    Database& db, const QDate& today, const BirthdayProgress& progress, int chunkRows)
{
    BirthdayRefreshResult result;
    // A chunk size of zero or less becomes 1, so every pass of the loop below moves i forward.
    chunkRows = std::max(chunkRows, 1);

    std::vector<MemberRow> rows;
    {
        // The query lives only in this block, so the read is finished before the first update
        // touches the table.
        QSqlQuery q
            = db.exec(QStringLiteral("SELECT No, BirthDay, bEm, yBirthDay, Nai FROM GoMast ORDER BY No"));
        while (Database::next(q)) {
            MemberRow r;
            r.no = q.value(0).toLongLong();
            const QString birth = q.value(1).toString();
            r.hasDate = IsDateText(birth);
            if (r.hasDate) {
                r.birthDay = birth.trimmed();
                r.bEm = q.value(2).toString();
                r.yBirthDay = q.value(3).toString();
                r.nai = q.value(4);
            }
            rows.push_back(std::move(r));
        }
    }
    result.total = static_cast<int>(rows.size());
    // An empty table counts as completed without the progress callback ever being called.
    if (rows.empty()) {
        result.completed = true;
        return result;
    }
    // A false from this first call stops the run before anything is written, and completed stays
    // false.
    if (progress && !progress(0, result.total))
        return result;

    const int year = today.year();
    // The year is padded to four digits (987 gives "0987"), matching the YYYY part of the stored
    // dates.
    const QString yearText = QString::number(year).rightJustified(4, QLatin1Char('0'));
    const QString solar = QStringLiteral("양");
    const QString lunar = QStringLiteral("음");
    // The lunar conversion depends only on the year and the month and day.
    QHash<QString, QString> lunarMemo;

    Statement update(db, QStringLiteral("UPDATE GoMast SET yBirthDay = ?, Nai = ? WHERE No = ?"));

    size_t i = 0;
    while (i < rows.size()) {
        const size_t end = std::min(rows.size(), i + static_cast<size_t>(chunkRows));
        {
            Transaction tx(db);
            for (; i < end; ++i) {
                const MemberRow& r = rows[i];
                if (!r.hasDate)
                    continue;
                // For "1980-03-15", mid(4, 6) is "-03-15". This serves both as the solar suffix
                // and as the memo key.
                const QString md = r.birthDay.mid(4, 6); // "-MM-DD"
                QString yBirth = r.yBirthDay;
                if (r.bEm == solar) {
                    yBirth = yearText + md;
                } else if (r.bEm == lunar) {
                    auto it = lunarMemo.constFind(md);
                    if (it == lunarMemo.constEnd())
                        it = lunarMemo.insert(md, CalcYBirthDay(r.birthDay, lunar, today).yBirthDay);
                    yBirth = *it;
                }
                // For a birth year of 1980 in 2024, this gives 2024 - 1980 + 1 = 45.
                const double nai = year - r.birthDay.left(4).toInt() + 1;
                // A null Nai is always rewritten, even when yBirthDay already matches.
                if (yBirth == r.yBirthDay && !r.nai.isNull() && r.nai.toDouble() == nai)
                    continue; // nothing to write
                update.exec({ yBirth, nai, r.no });
                ++result.changed;
            }
            tx.commit();
        }
        // processed counts every row passed, including rows skipped for having no date or no
        // change.
        result.processed = static_cast<int>(i);
        // A false from the callback stops the run only while rows remain. After the last chunk the
        // run still ends as completed.
        if (progress && !progress(result.processed, result.total) && i < rows.size())
            return result;
    }
    result.completed = true;
    return result;
}
