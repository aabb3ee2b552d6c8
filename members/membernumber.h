#pragma once
// Member numbers: decimal digits zero-padded to the card reader's width
// (`ReadEnd` of the setup row), compared as text.

#include <QString>

class Dataset;
class TDm;

// The first readEnd characters of 25 zeros; empty below 1 or above 25.
QString MemberNumberMask(int readEnd);
// A whole number (decimal digits) padded with zeros to the mask's width; a
// longer number is written in full.
QString FormatMemberNumber(const QString& digits, int readEnd);
// `ReadEnd` of the setup row (0 when there is none).
int SetupReadEnd(TDm& dm);
// The next member number: one more than the highest member number, padded to
// readEnd; "1" padded for an empty table. Never a number already on file.
// Leaves `gomast` on the row it stood on.
QString NextMemberNumber(Dataset& gomast, int readEnd);
