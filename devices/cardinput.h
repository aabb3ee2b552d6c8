#pragma once
// What arrives from the desk's devices, taken apart: the line settings of each
// card-reader model, the member number cut out of a card's text, the card
// lines of a serial reader, the digits typed by a keyboard-wedge reader, and
// the messages of the caller-ID device. No I/O here: SerialLine moves the
// bytes, these classes read them.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

struct SerialLineSettings {
    enum class Parity { None, Even };
    int baudRate = 9600;
    int dataBits = 8;
    int stopBits = 1;
    Parity parity = Parity::None;
    char lineEnd = '\r'; // the character that ends one card
};

// The line of a serial card reader by its model name ("KT2220", "MST1222",
// "JST1320", "WMR-100", "ZEBRA"); none for "KBWedge", "NONE" and anything else.
std::optional<SerialLineSettings> ReaderLineSettings(const QString& reader);
// The caller-ID device: 9600 baud, 8 data bits, 1 stop bit, no parity.
SerialLineSettings CallerIdLineSettings();
// True for the keyboard-wedge reader, whose digits are typed into the grids.
bool IsKeyboardWedge(const QString& reader);

// The member number in a card's text: readEnd characters from the 1-based
// position readStart (a start below 1 counts as 1). Empty when nothing is left.
QString CutMemberNumber(const QString& text, int readStart, int readEnd);

// "COM1" .. "COM8" (any case, surrounding blanks allowed) -> 1 .. 8; 0 otherwise.
int ComPortNumber(const QString& name);
// The device of this desk for a setup port name: Vigorant.ini section
// "SerialPorts", key "COM1" .. "COM8" (for example /dev/ttyUSB0); without
// an entry the serial port of the same number (COM1 -> /dev/ttyS0). Empty for
// a name that is not COM1 .. COM8.
QString SerialDeviceFor(const QString& portName, const QString& iniPath);
// Section of Vigorant.ini that maps port names to devices.
QString SerialPortsSection();

// The characters of a serial card reader, collected into cards. A card ends at
// the reader's line end; the other of CR and LF is ignored. A card holding
// anything but printable ASCII, or longer than maxLength before its end, is
// dropped whole.
class CardLineBuffer {
public:
    explicit CardLineBuffer(char lineEnd = '\r', int maxLength = 64);
    // The complete cards in the bytes (usually none or one).
    QStringList feed(const QByteArray& bytes);
    void clear();
    bool isEmpty() const { return m_line.isEmpty() && !m_dropping; }

private:
    char m_end;
    int m_max;
    QByteArray m_line;
    bool m_dropping = false; // the current card is dropped up to its end
};

// The digits a keyboard-wedge reader types into the member window's grids.
class WedgeBuffer {
public:
    // Appends a digit; anything else is ignored. False when it was no digit.
    bool addKey(QChar c);
    bool isEmpty() const { return m_digits.isEmpty(); }
    QString text() const { return m_digits; }
    // The collected digits, cleared.
    QString take();
    void clear() { m_digits.clear(); }

private:
    QString m_digits;
};

// The caller-ID device's messages: text collected until it contains
// "End\r\n". A message's number is the text between "Number:" and the next
// "\r\n". Text that grows past maxLength without an end is thrown away.
class CallerIdBuffer {
public:
    explicit CallerIdBuffer(int maxLength = 1024);
    // The numbers of the complete messages, as sent (a message without a
    // number gives an empty text).
    QStringList feed(const QByteArray& bytes);
    void clear() { m_text.clear(); }

private:
    int m_max;
    QByteArray m_text;
};

// A caller-ID number as the desk looks it up: reformatted with dashes and no
// default area; empty for six digits or fewer.
QString CallerIdLookupNumber(const QString& rawNumber);
// The member window's caption after a call: "회원 관리 [number]에서 전화가
// 왔습니다." or, for a known member, "회원 관리 [Name : number]에서 ...";
// "회원 관리" when there is no number.
QString CallerIdCaption(const QString& number, const QString& memberName, bool found);
