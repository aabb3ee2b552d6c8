#pragma once
// A damaged database file for tests of read errors: many members, then some
// pages in the middle of the file overwritten.

#include "data/database.h"

#include <QFile>
#include <QString>

// Members enough to spread over many pages of the file.
inline void addManyMembers(Database& db, int count)
{
    Transaction tx(db);
    Statement insert(db,
        QStringLiteral("INSERT INTO GoMast (Gono, Name, NameEng, BirthDay, bEm, Juso11) "
                       "VALUES (?, ?, ?, ?, ?, ?)"));
    for (int i = 1; i <= count; ++i)
        insert.exec({ QString::number(i).rightJustified(5, QLatin1Char('0')), QStringLiteral("회원%1").arg(i),
            QStringLiteral("Member %1").arg(i),
            QStringLiteral("1980-03-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')), QStringLiteral("양"),
            QStringLiteral("서울시 강남구 역삼동 %1번지 체육관 옆 건물").arg(i) });
    tx.commit();
}

// Overwrites pages in the middle of a closed database file, as a failing disk
// would; the header and the catalogue at the start stay intact.
inline bool damageMiddle(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const qint64 page = 4096;
    const qint64 pages = f.size() / page;
    if (pages < 20)
        return false;
    for (qint64 p = pages * 2 / 5; p < pages * 3 / 5; p += 3) {
        f.seek(p * page);
        f.write(QByteArray(page, '\x55'));
    }
    return true;
}
