#pragma once
// Resident registration number check.

#include <QDate>
#include <QString>

struct JunoInfo {
    bool valid = false;
    QString sex; // "남" or "여" when valid
    QString birthDate; // "YYYY-MM-DD" when valid, else empty
    int age = 0; // Korean counting age in today's year, 0 when not valid
};

// Checks a number written "YYMMDD-SNNNNNN" (spaces ignored, the 7th character
// is not examined): digits, the check digit and the sex/century digit 1 to 4.
JunoInfo CheckJuno(const QString& text, const QDate& today);
