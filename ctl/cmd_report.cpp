// vigorantctl report: runs a report without the program, with the report
// window's statements, conditions, sort, visible columns and file writers.

#include "ctl/commands.h"
#include "ctl/console.h"
#include "reports/exportwriters.h"
#include "reports/reportservice.h"

#include <QFile>
#include <QTextStream>

namespace {

// Prints an optional reason, then the usage text, and returns 2, so each check can end the command
// with return usage(...).
int usage(const QString& message = {})
{
    QTextStream err(stderr);
    if (!message.isEmpty())
        err << "report: " << message << '\n';
    err << "usage: vigorantctl [--home DIR] report CODE [--from YYYY-MM-DD --to YYYY-MM-DD] [--days N]\n"
           "         [--program CODE] [--today YYYY-MM-DD] [--sort FIELD [--desc]] [--filter "
           "FIELD=FROM..TO]...\n"
           "         [--format txt|csv|htm|rtf|xlsx] [--out FILE]\n"
           "  rows go to standard output unless --out is given (xlsx needs --out)\n";
    return 2;
}

bool isDate(const QString& text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

} // namespace

int cmdReport(const QStringList& args)
{
    if (args.isEmpty() || args.first() == QLatin1String("--help"))
        return usage();
    bool ok = false;
    ReportRequest request;
    // A non-numeric code leaves ok false, and an unknown number finds no statement; both end in
    // "unknown report".
    request.code = args.first().toInt(&ok);
    const ReportStatement* statement = ok ? FindReportStatement(request.code) : nullptr;
    if (!statement)
        return usage(QStringLiteral("unknown report ") + args.first());
    ExportFormat format = ExportFormat::Csv;
    QString out;
    QStringList filters;
    // Only --desc stands alone. Every other option consumes the next argument even when it starts
    // with "--", so "--sort --desc" sorts by a field named "--desc".
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        const QString value = hasValue ? args.at(i + 1) : QString();
        if (a == QLatin1String("--desc")) {
            request.descending = true;
            continue;
        }
        if (!hasValue)
            return usage(a + QStringLiteral(" wants a value"));
        ++i;
        if (a == QLatin1String("--from") || a == QLatin1String("--to") || a == QLatin1String("--today")) {
            if (!isDate(value))
                return usage(a + QStringLiteral(" wants YYYY-MM-DD"));
            // --from and --to stay as text for the request; only --today becomes a QDate.
            if (a == QLatin1String("--from"))
                request.startDate = value;
            else if (a == QLatin1String("--to"))
                request.endDate = value;
            else
                request.today = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
        } else if (a == QLatin1String("--days")) {
            request.days = value.toInt(&ok);
            // Zero is accepted here; reports that need days reject it further down.
            if (!ok || request.days < 0)
                return usage(QStringLiteral("--days wants a whole number"));
        } else if (a == QLatin1String("--program")) {
            request.programCode = value;
        } else if (a == QLatin1String("--sort")) {
            request.sortField = value;
        } else if (a == QLatin1String("--filter")) {
            filters << value;
        } else if (a == QLatin1String("--format")) {
            const auto f = ExportFormatOfName(value);
            if (!f)
                return usage(QStringLiteral("unknown format ") + value);
            format = *f;
        } else if (a == QLatin1String("--out")) {
            out = value;
        } else {
            return usage(QStringLiteral("unknown option ") + a);
        }
    }
    if (format == ExportFormat::Xlsx && out.isEmpty())
        return usage(QStringLiteral("xlsx needs --out FILE"));
    // The checks that depend on the report run after the loop, so options may come in any order.
    if ((statement->input == ReportInput::Period || statement->input == ReportInput::Program)
        && (request.startDate.isEmpty() || request.endDate.isEmpty()))
        return usage(QStringLiteral("this report needs --from and --to"));
    if (statement->input == ReportInput::Days && request.days <= 0)
        return usage(QStringLiteral("report 103 needs --days N"));
    if (!statement->filterable && (!filters.isEmpty() || !request.sortField.isEmpty()))
        return usage(QStringLiteral("this report takes no --filter or --sort"));
    for (const QString& f : filters) {
        // Looks for ".." only after the "=". For example, "age=20..30" gives eq 3 and dots 6, so
        // the lower value is mid(4, 2) = "20" and the upper is mid(8) = "30".
        const int eq = f.indexOf(QLatin1Char('='));
        const int dots = f.indexOf(QStringLiteral(".."), eq + 1);
        // eq <= 0 rejects a missing or empty field name. An empty bound such as "age=..30" still
        // goes to ConditionValue.
        if (eq <= 0 || dots < 0)
            return usage(QStringLiteral("--filter wants FIELD=FROM..TO"));
        ReportCondition cond;
        cond.field = f.left(eq).trimmed();
        // The field name is matched without regard to case, but the condition keeps the spelling
        // that was typed.
        if (!ReportFields(*statement).contains(cond.field, Qt::CaseInsensitive))
            return usage(QStringLiteral("report %1 has no field %2").arg(request.code).arg(cond.field));
        QString error;
        cond.from = ConditionValue(*statement, cond.field, f.mid(eq + 1, dots - eq - 1), &error);
        // The upper bound is parsed only when the lower one gave no error, so the first error is
        // the one reported.
        if (error.isEmpty())
            cond.to = ConditionValue(*statement, cond.field, f.mid(dots + 2), &error);
        if (!error.isEmpty())
            return usage(error);
        request.conditions.push_back(cond);
    }

    // The data folder is opened only after every argument has passed.
    Database db;
    if (!PrepareDataFolder(db))
        return 1;
    QTextStream err(stderr);
    try {
        // Rows go from the engine to the file as they are read.
        const std::unique_ptr<ReportRows> rows = OpenReportRows(db, request);
        ReportStreamRows source(*rows, *statement);
        if (!out.isEmpty()) {
            QString error;
            if (!WriteExport(source, format, out, &error)) {
                err << error << '\n';
                return 1;
            }
            return 0;
        }
        // Wrapping stdout in a QFile gives the writers a QIODevice. Checking flush catches a write
        // failure that shows up only at the end.
        QFile stdoutFile;
        if (!stdoutFile.open(stdout, QIODevice::WriteOnly) || !WriteExport(source, format, stdoutFile)
            || !stdoutFile.flush()) {
            err << "report: cannot write to standard output\n";
            return 1;
        }
    } catch (const ReportError& e) {
        // Errors in the request leave with the usage text and exit 2; database errors exit 1 with
        // just their message.
        return usage(e.message());
    } catch (const DbError& e) {
        err << e.message() << '\n';
        return 1;
    }
    return 0;
}
