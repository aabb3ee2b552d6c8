/*
 * Reads and writes the ticket printer settings as keys of one INI section through IniFile. Loading
 * starts from the struct's defaults, so any missing, blank or out-of-range value keeps its
 * default.
 */
#include "attendance/ticketprintsettings.h"

#include "common/appconfig.h"
#include "common/inifile.h"

namespace {
const QString Section = QStringLiteral("TicketPrinter");

int readRange(const QString& path, const QString& key, int def, int low, int high)
{
    const int v = IniFile::readInteger(path, Section, key, def);
    // Out-of-range values fall back to the default instead of being clamped: PaperWidth=10 with a
    // low of 20 gives 80, not 20.
    return v < low || v > high ? def : v;
}
} // namespace

QString TicketPrinterSettings::outputName(Output output)
{
    // Any value other than EscPos is written as "CUPS", matching the default that Load assumes.
    return output == Output::EscPos ? QStringLiteral("ESCPOS") : QStringLiteral("CUPS");
}

TicketPrinterSettings TicketPrinterSettings::Load(const QString& path)
{
    TicketPrinterSettings s;
    const QString output = IniFile::readString(path, Section, QStringLiteral("Output"), outputName(s.output));
    s.output
        = output.compare(QStringLiteral("ESCPOS"), Qt::CaseInsensitive) == 0 ? Output::EscPos : Output::Queue;
    s.queue = IniFile::readString(path, Section, QStringLiteral("Queue"));
    s.paperWidthMm = readRange(path, QStringLiteral("PaperWidth"), s.paperWidthMm, 20, 1000);
    s.paperHeightMm = readRange(path, QStringLiteral("PaperHeight"), s.paperHeightMm, 20, 1000);
    const QString font = IniFile::readString(path, Section, QStringLiteral("Font"));
    // A blank Font key keeps the default family.
    if (!font.isEmpty())
        s.fontFamily = font;
    s.device = IniFile::readString(path, Section, QStringLiteral("Device"));
    s.baud = readRange(path, QStringLiteral("Baud"), s.baud, 300, 4000000);
    s.timeoutMs = readRange(path, QStringLiteral("Timeout"), s.timeoutMs, 100, 600000);
    return s;
}

TicketPrinterSettings TicketPrinterSettings::Load()
{
    return Load(IniPath());
}

bool TicketPrinterSettings::Save(const QString& path) const
{
    // The && chain stops at the first failed write, and the keys before it stay written.
    return IniFile::writeString(path, Section, QStringLiteral("Output"), outputName(output))
        && IniFile::writeString(path, Section, QStringLiteral("Queue"), queue)
        && IniFile::writeInteger(path, Section, QStringLiteral("PaperWidth"), paperWidthMm)
        && IniFile::writeInteger(path, Section, QStringLiteral("PaperHeight"), paperHeightMm)
        && IniFile::writeString(path, Section, QStringLiteral("Font"), fontFamily)
        && IniFile::writeString(path, Section, QStringLiteral("Device"), device)
        && IniFile::writeInteger(path, Section, QStringLiteral("Baud"), baud)
        && IniFile::writeInteger(path, Section, QStringLiteral("Timeout"), timeoutMs);
}

bool TicketPrinterSettings::Save() const
{
    return Save(IniPath());
}
