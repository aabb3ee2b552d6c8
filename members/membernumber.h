#pragma once
// Member numbers: decimal digits zero-padded to the card reader's width
// (`ReadEnd` of the setup row), compared as text.

#include <QString>

class Dataset;
class TDm;

// Longest member number the member table holds.
constexpr int MemberNumberFieldSize = 20;

// The first readEnd characters of 25 zeros; empty below 1 or above 25.
QString MemberNumberMask(int readEnd);
// A whole number (decimal digits) padded with zeros to the mask's width; a
// longer number is written in full.
QString FormatMemberNumber(const QString& digits, int readEnd);
// `ReadEnd` of the setup row (0 when there is none).
int SetupReadEnd(TDm& dm);
// The next member number: one more than the highest member number, padded to
// readEnd (at most to the field's 20 characters); "1" padded for an empty
// table. Never a number already on file. Leaves `gomast` as it was (current
// row, order, pending changes). Throws DbError with "더 이상 만들 수 있는
// 회원번호가 없습니다." when the number would not fit the field.
QString NextMemberNumber(Dataset& gomast, int readEnd);

class Database;
// Inside a unit of work: no other desk gives out a member number until it
// ends, so that a number checked free stays free until the member is stored.
void HoldMemberNumbers(Database& db);
// Whether a stored member has the number (letter case ignored, as look-ups do).
bool MemberNumberTaken(const Database& db, const QString& number);

// True for a non-empty text of decimal digits only.
bool IsWholeNumber(const QString& text);
// A number typed to look a member up: a whole number (surrounding spaces
// allowed) read as an integer and padded to readEnd digits, at most 20; below
// 1 no padding. Empty when the text is not a whole number.
QString MemberNumberFromText(const QString& text, int readEnd);
