#pragma once
// Member operations that touch several tables.

#include <QList>
#include <QString>

class Database;
class TDm;

// Copies a member's name into every table that repeats it (Inout, Inout3,
// Raca, RacaUsed, Registry, Visit), one parameterised update each, in that order.
void PropagateMemberName(Database& db, const QString& gono, const QString& name);

// One row of a postal-code search.
struct PostcodeRow {
    QString zipcode, sido, gugun, dong, ri, iland, bunji, abulk;
};
// Rows of the postal-code table whose Dong contains the text (a parameter).
QList<PostcodeRow> FindPostcodes(Database& db, const QString& dongPart);
// Sido, Gugun, Dong, Ri and iland joined with single spaces (an empty part
// keeps its separating spaces): the first address line.
QString PostcodeAddressLine(const PostcodeRow& row);
