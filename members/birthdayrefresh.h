#pragma once
// The yearly refresh of this year's birthday (`yBirthDay`) and age (`Nai`) of
// every member, as a service without windows.
//
// Members are read in table order with one statement and written with one
// prepared update per changed row, in transactions of `chunkRows` rows; a row
// whose values stay the same is not written. Lunar conversions are remembered
// per month and day (they depend only on the current year). The refresh can be
// run again at any time: an interrupted run leaves its committed chunks, and a
// second run finishes the rest.

#include <QDate>

#include <functional>

class Database;

struct BirthdayRefreshResult {
    int total = 0; // members
    int processed = 0; // members looked at
    int changed = 0; // rows written
    bool completed = false; // false when the progress callback stopped it
};

// Called after each committed chunk (and once at the start with done 0);
// return false to stop after that chunk.
using BirthdayProgress = std::function<bool(int done, int total)>;

// Number of members (rows of GoMast).
int MemberCount(Database& db);

// For every member whose BirthDay is a date: "양" sets yBirthDay to today's year
// followed by the birth date's "-MM-DD", "음" sets it by CalcYBirthDay, any other
// flag keeps it; Nai becomes today's year - birth year + 1. Other rows are
// left as they are. Throws DbError; chunks committed before stay.
BirthdayRefreshResult RefreshBirthdays(
    Database& db, const QDate& today, const BirthdayProgress& progress = {}, int chunkRows = 2000);
