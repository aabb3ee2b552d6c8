#pragma once
// Parameters handed from the main menu to the report window: which report,
// its period, the day count of report 103 and the program of report 205.

#include <QString>

namespace App {

extern int ReportCode;
extern QString ReportStartDate;  // "YYYY-MM-DD", empty when the report has no period
extern QString ReportEndDate;
extern int ReportDays;
extern QString ReportProgramCode;

}  // namespace App

// What a report asks for before it runs.
enum class ReportPeriod {
    None,             // runs at once
    Dates,            // the date-range dialog
    ProgramAndDates,  // the date-range dialog with a program from the catalog
};
ReportPeriod ReportPeriodOf(int code);

// Caption of the report window: report 103 shows the day count, report 205 the
// chosen program's name. Empty for an unknown code.
QString ReportCaption(int code, int days = 0, const QString& programName = QString());
