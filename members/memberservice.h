#pragma once
// Member operations that touch several tables.

#include <QList>
#include <QString>

class Database;
class Dataset;
class Query;
class TDm;

// Copies a member's name into every table that repeats it (Inout, Inout3,
// Raca, Raca1, RacaUsed, Registry, Visit), one parameterised update each, in
// that order, as one unit: all or none. The name is cut to the Name column.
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

// --- Member search -----------------------------------------------------------

// A LIKE pattern (with ESCAPE '\') matching every text that contains `text`
// literally: \, % and _ in it are escaped.
QString ContainsPattern(const QString& text);

// The search text as it is searched: trimmed, every apostrophe removed.
QString CleanSearchText(const QString& text);

// Which member field the containment search looks in (the search dialog's
// criteria 0 to 3).
enum class MemberSearchField { Tel1 = 0, HandPhone = 1, Name = 2, NameEng = 3 };

// Result columns of the member search, in order.
struct MemberSearchColumn {
    QString field;
    QString caption;
    int widthChars; // display width in characters
};
const QList<MemberSearchColumn>& MemberSearchColumns();

// The GoMast field a criterion searches.
QString MemberSearchFieldName(MemberSearchField field);
// Limits `result`, a dataset over GoMast in table order, to the members whose
// field contains `text` (taken literally, as a parameter) and opens it. The
// rows are read as a grid shows them, so a search that matches every member
// costs no more than one that matches a few. Throws DbError.
void SearchMembers(Dataset& result, MemberSearchField field, const QString& text);

enum class MemberLookup { Found, NotFound, InvalidNumber };
// Looks a typed member number up (MemberNumberFromText with the setup's
// ReadEnd): orders dm.DbGomast by Gono ("IGono") and moves it to the member
// when found. An invalid text leaves the dataset alone.
MemberLookup LocateMemberByNumber(TDm& dm, const QString& text);

// --- Member numbers typed by the user ---------------------------------------

// Why a typed member number cannot be used (a Korean message), or an empty
// text when it can. A member number names the member's photo file
// (number + ".jpg"), so it holds no "/", "\\", "..", control characters or
// other characters a file name cannot safely hold (: * ? " < > |), does not
// start or end with a space or ".", and fits the member table's Gono field.
// An empty number is not judged here.
QString MemberNumberError(const QString& number);

// --- Member number change ----------------------------------------------------

enum class GonoChange {
    Changed,
    EmptyNewNumber, // "새번호를 입력하세요."
    NewNumberTooLong, // longer than the Gono field
    UnsafeNewNumber, // MemberNumberError: a character a file name cannot hold
    NewNumberExists, // "이미 있는 번호입니다.\r\r다른 번호를 입력하세요"
    UnknownOldNumber, // "기존번호에 해당하는 회원이 없습니다."
};
// The message shown for a refusal (empty for Changed).
QString GonoChangeMessage(GonoChange result);

// Gives the member with number oldNo the number newNo (trimmed) and carries it
// through Inout, Inout3, Visit, Registry, the member's first Raca and first
// Raca1 row and the member row itself; RacaUsed keeps the old number. A new
// number MemberNumberError refuses changes nothing. A photo file imgpath in
// the photo folder imagePath (PhotoPath: a stored name that would lead out of
// the folder is left alone) that exists is renamed to newNo + ".jpg" in the
// folder (a different file already under that name is kept aside as
// newNo + ".jpg.old", or ".old1", ".old2" ...). All of it happens in one
// transaction: on any failure nothing is changed and the photo is back.
//
// dm.DbGomast is first ordered by Gono, which posts a changed pending row and
// drops an unchanged one (a new member being entered is stored here), unless
// the new number is empty or too long. Afterwards DbGomast stands (in browse
// state) on the renumbered member, or on the old-number member after a
// refusal, and its detail tables show that member's rows. Database errors
// (and a photo that cannot be renamed) are thrown as DbError.
GonoChange ChangeMemberNumber(TDm& dm, const QString& oldNo, const QString& newNo, const QString& imagePath);
