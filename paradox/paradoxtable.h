#pragma once
// Reading Paradox tables (.DB with their .MB memo files) as the club's old
// program left them: the header and field descriptors, then every record
// with its values decoded. Read only: nothing here ever writes to the files,
// and the caller opens them (read-only) and hands over the descriptors.
//
// The header, field descriptors and the text, number, short and logical
// values go through pxlib. The data blocks are walked here, once, by their
// next-block links, bounded by the file's block count (a damaged chain that
// loops ends the walk instead of running for ever). 4-byte integers, memo
// pointers and the memo file's blocks are decoded here too.
//
// Plain C++ without Qt: a table can be read in a child process (see
// isolatedread.h) that must not touch the parent's Qt state.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace paradox {

// A table that cannot be read at all (bad header, unreadable file).
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class FieldType {
    Alpha, // 'A': text of `size` bytes, code page of the table
    Date, // 'D': days since 1 Jan of year 1 (integer)
    Short, // 'S': 16-bit integer
    Long, // 'I': 32-bit integer
    Currency, // '$': 8-byte floating point
    Number, // 'N': 8-byte floating point
    Logical, // 'L'
    Memo, // 'M': text memo, leading bytes in the record, the rest in the .MB file
    Blob, // 'B': binary memo
    FmtMemo, // 'F': formatted memo
    Ole, // 'O'
    Graphic, // 'G'
    Time, // 'T': milliseconds since midnight (integer)
    Timestamp, // '@': milliseconds since year 1 (floating point)
    AutoInc, // '+': 32-bit auto-increment
    Bcd, // '#': decimal, as text
    Bytes, // 'Y': raw bytes
};

struct Field {
    std::string name; // as stored (code page bytes)
    FieldType type = FieldType::Alpha;
    int size = 0; // bytes in the record
    int offset = 0; // of the value in the record
};

// Paradox's one-letter spelling of a type ("A", "N", "I", "+", "M", ...).
std::string typeLetter(FieldType type);

struct Header {
    int fileVersion = 0; // 30, 35, 40, 50, 70 as pxlib reports it
    int fileType = 0; // 0 keyed table, 2 unkeyed table
    int recordSize = 0;
    int headerSize = 0;
    int blockSize = 0; // bytes
    int fileBlocks = 0; // data blocks the header claims
    int firstBlock = 0;
    int64_t numRecords = 0; // as the header claims it
    int codePage = 0; // DOS code page, e.g. 949
    int64_t autoInc = 0; // the table's last auto-increment number
    std::vector<Field> fields;

    // Case-insensitive (ASCII) look-up; -1 when absent.
    int fieldIndex(const std::string& name) const;
};

struct Value {
    enum class Kind {
        Null, // empty
        Text, // `bytes`: Alpha and BCD values, raw code page bytes without padding
        Integer, // `integer`: Short, Long, AutoInc, Date, Time
        Number, // `number`: Number, Currency, Timestamp
        Logical, // `logical`
        Bytes, // `bytes`: memo and blob contents, Bytes fields
        Broken, // the value could not be read; `bytes` says why
    };
    Kind kind = Kind::Null;
    std::string bytes;
    int64_t integer = 0;
    double number = 0;
    bool logical = false;

    bool isNull() const { return kind == Kind::Null; }
};

using Record = std::vector<Value>;

// What the walk found wrong without giving up on the table: a loop in the
// block chain, blocks missing from a truncated file, a record count that
// differs from the header's, memos that could not be read. Each text is one
// kind of fault with its count.
struct Findings {
    std::map<std::string, int64_t> counts;
    void add(const std::string& what, int64_t n = 1) { counts[what] += n; }
    std::vector<std::string> lines() const;
};

class Table {
public:
    // Reads and checks the header of the table file `dbFd` (a descriptor
    // the caller opened read-only; it is duplicated, never closed or
    // written). `mbFd` is the table's memo file, -1 when there is none.
    // Throws Error when the header cannot be read or does not hold
    // together: unknown field types, field sizes that do not add up to the
    // record size, unreadable or repeated field names, impossible sizes.
    Table(int dbFd, int mbFd = -1);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const Header& header() const { return m_header; }

    // The next record in block-chain order; false at the end. Never reads
    // more blocks than the file holds, and visits each block at most once.
    bool next(Record& record);

    // Records returned so far.
    int64_t recordsRead() const { return m_recordsRead; }
    // Faults found so far (complete once next() returned false).
    const Findings& findings() const { return m_findings; }

    // The value of field `index` in a raw record (recordSize bytes).
    Value decode(const unsigned char* record, int index);

private:
    bool loadBlock();
    Value decodeMemo(const unsigned char* data, const Field& f);
    bool readMb(int64_t offset, void* buffer, int64_t size);

    struct Px;
    std::unique_ptr<Px> m_px;
    int m_db = -1;
    int m_mb = -1;
    int64_t m_dbSize = 0;
    int64_t m_mbSize = 0;
    Header m_header;
    Findings m_findings;
    std::vector<unsigned char> m_block;
    std::vector<bool> m_visited;
    int m_nextBlock = 0;
    int m_blocksWalked = 0;
    int m_inBlock = 0; // records in the loaded block
    int m_position = 0; // next record in it
    bool m_done = false;
    int64_t m_recordsRead = 0;
};

// Length of the longest prefix of `bytes` that is whole CP949 text: at a
// lead byte without its trail byte (a value cut in the middle of a Hangul
// syllable) or a byte CP949 does not use, the text ends.
size_t Cp949WholePrefix(const std::string& bytes);

} // namespace paradox
