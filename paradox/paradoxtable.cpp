/*
 * Reads a Paradox table file and its memo file, using pxlib only to parse the header and to
 * convert some field values; the chain of data blocks is walked here. The constructor duplicates
 * the caller's descriptors, checks the header field by field and prepares the walk. next then
 * returns records one at a time, calling loadBlock whenever the current block runs out and decode
 * for each field; decode hands memo fields to decodeMemo. Damage that still lets reading go on is
 * counted in Findings, while anything that makes the header unusable throws Error.
 * Cp949WholePrefix is a separate helper for cutting byte strings at a character boundary.
 */
#include "paradox/paradoxtable.h"

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace paradox {

namespace {

// Size of a data block's own header: next block, previous block, offset of
// the last record (all little-endian 16-bit).
constexpr int BlockHeaderSize = 6;
// The memo file is made of 4 KB blocks.
constexpr int64_t MbBlock = 4096;

// Builds a value from two little-endian bytes; for example, 0x34 0x12 gives 0x1234.
unsigned le16(const unsigned char* p)
{
    return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
}

uint32_t le32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
        | static_cast<uint32_t>(p[3]) << 24;
}

int64_t fileSize(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

// pread reads at an absolute offset, so no shared file position is involved. Short reads loop
// until done. It returns false on an error, or when the file ends before size bytes have been
// read.
bool readAt(int fd, int64_t offset, void* buffer, size_t size)
{
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t got = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        offset += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// Pairs pxlib's type code with the program's FieldType and with the range of lengths a descriptor
// of that type may have.
struct TypeInfo {
    int code;
    FieldType type;
    int minSize;
    int maxSize;
};

// Every field type pxlib knows, with the sizes a valid descriptor can have.
const TypeInfo* typeInfo(int code)
{
    static const TypeInfo types[] = {
        { pxfAlpha, FieldType::Alpha, 1, 255 },
        { pxfDate, FieldType::Date, 4, 4 },
        { pxfShort, FieldType::Short, 2, 2 },
        { pxfLong, FieldType::Long, 4, 4 },
        { pxfCurrency, FieldType::Currency, 8, 8 },
        { pxfNumber, FieldType::Number, 8, 8 },
        { pxfLogical, FieldType::Logical, 1, 1 },
        { pxfMemoBLOb, FieldType::Memo, 10, 250 },
        { pxfBLOb, FieldType::Blob, 10, 250 },
        { pxfFmtMemoBLOb, FieldType::FmtMemo, 10, 250 },
        { pxfOLE, FieldType::Ole, 10, 250 },
        { pxfGraphic, FieldType::Graphic, 10, 250 },
        { pxfTime, FieldType::Time, 4, 4 },
        { pxfTimestamp, FieldType::Timestamp, 8, 8 },
        { pxfAutoInc, FieldType::AutoInc, 4, 4 },
        { pxfBCD, FieldType::Bcd, 17, 17 },
        { pxfBytes, FieldType::Bytes, 1, 255 },
    };
    // A null result means the code is unknown, and the constructor rejects the field.
    for (const TypeInfo& t : types) {
        if (t.code == code)
            return &t;
    }
    return nullptr;
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares case-insensitively for ASCII letters only; every other byte must match exactly, so
// names in other code pages are compared byte for byte.
bool sameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// pxlib reports through this handler instead of printing; the last error
// explains a failed open.
void pxErrors(pxdoc_t*, int level, const char* message, void* data)
{
    // Warnings are ignored. Each error overwrites the previous one, so the string given to PX_new3
    // ends up holding the last error.
    if (level != PX_Warning && data && message)
        *static_cast<std::string*>(data) = message;
}

} // namespace

// A one-character code for each type, with "?" for a value outside the enum.
std::string typeLetter(FieldType type)
{
    switch (type) {
    case FieldType::Alpha:
        return "A";
    case FieldType::Date:
        return "D";
    case FieldType::Short:
        return "S";
    case FieldType::Long:
        return "I";
    case FieldType::Currency:
        return "$";
    case FieldType::Number:
        return "N";
    case FieldType::Logical:
        return "L";
    case FieldType::Memo:
        return "M";
    case FieldType::Blob:
        return "B";
    case FieldType::FmtMemo:
        return "F";
    case FieldType::Ole:
        return "O";
    case FieldType::Graphic:
        return "G";
    case FieldType::Time:
        return "T";
    case FieldType::Timestamp:
        return "@";
    case FieldType::AutoInc:
        return "+";
    case FieldType::Bcd:
        return "#";
    case FieldType::Bytes:
        return "Y";
    }
    return "?";
}

int Header::fieldIndex(const std::string& name) const
{
    for (size_t i = 0; i < fields.size(); ++i) {
        if (sameName(fields[i].name, name))
            return static_cast<int>(i);
    }
    return -1;
}

// Produces one line per distinct finding, adding the count only when the finding occurred more
// than once; for example, "damaged data block skipped: 3".
std::vector<std::string> Findings::lines() const
{
    std::vector<std::string> out;
    for (const auto& [what, n] : counts)
        out.push_back(n > 1 ? what + ": " + std::to_string(n) : what);
    return out;
}

// The destructor body deletes the pxlib document and closes fp before the header member is freed.
// This matters because fp reads from that buffer through fmemopen.
struct Table::Px {
    pxdoc_t* doc = nullptr;
    FILE* fp = nullptr;
    std::string error;
    std::vector<char> header;
    ~Px()
    {
        if (doc)
            PX_delete(doc);
        if (fp)
            std::fclose(fp);
    }
};

Table::Table(int dbFd, int mbFd)
    : m_px(std::make_unique<Px>())
{
    // Duplicating the descriptors gives the Table its own, which it closes in its destructor,
    // while the caller's stay open. When the memo duplicate fails, m_mb is -1 and memo fields
    // later read as "memo file missing".
    m_db = ::fcntl(dbFd, F_DUPFD_CLOEXEC, 0);
    if (m_db < 0)
        throw Error(std::string("cannot use the table file: ") + std::strerror(errno));
    if (mbFd >= 0)
        m_mb = ::fcntl(mbFd, F_DUPFD_CLOEXEC, 0);
    m_dbSize = fileSize(m_db);
    m_mbSize = m_mb >= 0 ? fileSize(m_mb) : 0;
    // 0x58 bytes is the fixed part of the header read first; a shorter file cannot hold it.
    if (m_dbSize < 0x58)
        throw Error("the file is too short for a table header");

    // The header as stored. pxlib parses a copy of it that says the table
    // has no data blocks: when it opens a table it walks the whole block
    // chain, for ever when the chain loops. The blocks are walked here.
    unsigned char raw[0x58];
    if (!readAt(m_db, 0, raw, sizeof raw))
        throw Error("cannot read the table header");
    // The header size comes from bytes 2 and 3. It must cover the fixed part and lie inside the
    // file.
    const int headerSize = static_cast<int>(le16(raw + 2));
    if (headerSize < 0x58 || headerSize > m_dbSize)
        throw Error("impossible header size " + std::to_string(headerSize));
    m_px->header.resize(static_cast<size_t>(headerSize));
    if (!readAt(m_db, 0, m_px->header.data(), m_px->header.size()))
        throw Error("cannot read the table header");
    char* copy = m_px->header.data();
    // Zeroes the six 16-bit fields at 0x06 through 0x11, in the copy only. The record count, block
    // count and first block are read from raw further down, not from pxlib.
    for (int at : { 0x06, 0x08, 0x0a, 0x0c, 0x0e, 0x10 })
        copy[at] = copy[at + 1] = 0;
    // fmemopen over the copy means pxlib reads the altered header from memory and never reaches
    // the data blocks.
    if (!(m_px->fp = ::fmemopen(copy, m_px->header.size(), "rb")))
        throw Error(std::string("cannot read the table header: ") + std::strerror(errno));
    // &m_px->error is passed as the handler's data, which is the string pxErrors writes into.
    m_px->doc = PX_new3(pxErrors, nullptr, nullptr, nullptr, &m_px->error);
    if (!m_px->doc)
        throw Error("out of memory");
    if (PX_open_fp(m_px->doc, m_px->fp) < 0)
        throw Error("unreadable header" + (m_px->error.empty() ? std::string() : ": " + m_px->error));
    const pxhead_t* h = m_px->doc->px_head;
    if (!h)
        throw Error("unreadable header");

    Header& hd = m_header;
    hd.fileVersion = h->px_fileversion;
    hd.fileType = h->px_filetype;
    hd.recordSize = h->px_recordsize;
    hd.headerSize = headerSize;
    // px_maxtablesize is in KB; for example, 4 gives 4096-byte blocks.
    hd.blockSize = h->px_maxtablesize * 1024;
    hd.fileBlocks = static_cast<int>(le16(raw + 0x0c));
    hd.firstBlock = static_cast<int>(le16(raw + 0x0e));
    hd.numRecords = le32(raw + 0x06);
    hd.codePage = h->px_doscodepage;
    hd.autoInc = static_cast<uint32_t>(h->px_autoinc);

    if (hd.fileType != pxfFileTypIndexDB && hd.fileType != pxfFileTypNonIndexDB)
        throw Error("not a table file (file type " + std::to_string(hd.fileType) + ")");
    static const int blockKb[] = { 1, 2, 3, 4, 8, 16, 32 };
    if (std::find(std::begin(blockKb), std::end(blockKb), h->px_maxtablesize) == std::end(blockKb))
        throw Error("impossible block size " + std::to_string(h->px_maxtablesize) + " KB");
    // A record must fit in a block after the block's 6-byte header; with 1 KB blocks, that allows
    // at most 1018 bytes.
    if (hd.recordSize <= 0 || hd.recordSize > hd.blockSize - BlockHeaderSize)
        throw Error("impossible record size " + std::to_string(hd.recordSize));
    const int numFields = h->px_numfields;
    if (numFields < 1 || numFields > 255 || !h->px_fields)
        throw Error("impossible field count " + std::to_string(numFields));

    // Offsets accumulate in declaration order, so fields lie back to back. For example, Alpha 10,
    // Long 4 and Short 2 get offsets 0, 10 and 14, for a 16-byte record, which is checked below.
    int offset = 0;
    for (int i = 0; i < numFields; ++i) {
        const pxfield_t& pf = h->px_fields[i];
        const int code = static_cast<unsigned char>(pf.px_ftype);
        const TypeInfo* t = typeInfo(code);
        if (!t)
            throw Error("field " + std::to_string(i + 1) + " has an unknown type " + std::to_string(code));
        if (pf.px_flen < t->minSize || pf.px_flen > t->maxSize)
            throw Error("field " + std::to_string(i + 1) + " has an impossible size " + std::to_string(pf.px_flen));
        Field f;
        f.name = pf.px_fname ? pf.px_fname : "";
        // A name must be 1 to 25 bytes long, contain no control characters, and differ
        // case-insensitively from every earlier name.
        if (f.name.empty() || f.name.size() > 25)
            throw Error("field " + std::to_string(i + 1) + " has no readable name");
        for (const unsigned char c : f.name) {
            if (c < 0x20 || c == 0x7f)
                throw Error("field " + std::to_string(i + 1) + " has no readable name");
        }
        for (const Field& other : hd.fields) {
            if (sameName(other.name, f.name))
                throw Error("field name " + f.name + " twice");
        }
        f.type = t->type;
        f.size = pf.px_flen;
        f.offset = offset;
        offset += f.size;
        hd.fields.push_back(std::move(f));
    }
    if (offset != hd.recordSize)
        throw Error("the field sizes add up to " + std::to_string(offset) + " bytes, the records have "
            + std::to_string(hd.recordSize));

    // Blocks the header claims beyond the end of the file are not there.
    const int64_t present = (m_dbSize - hd.headerSize) / hd.blockSize;
    // Counts only whole blocks after the header. For example, with a 2048-byte header, 4096-byte
    // blocks and a file of 2048 + 3 × 4096 + 100 bytes, 3 blocks are present.
    if (present < hd.fileBlocks)
        m_findings.add("table file cut short (" + std::to_string(hd.fileBlocks - present) + " of "
            + std::to_string(hd.fileBlocks) + " blocks missing)");
    // Indexed by block number from 1 to fileBlocks, leaving slot 0 unused. With no blocks,
    // m_nextBlock is 0 and the walk is empty from the start.
    m_visited.assign(static_cast<size_t>(hd.fileBlocks) + 1, false);
    m_block.resize(static_cast<size_t>(hd.blockSize));
    m_nextBlock = hd.fileBlocks > 0 ? hd.firstBlock : 0;
}

Table::~Table()
{
    if (m_db >= 0)
        ::close(m_db);
    if (m_mb >= 0)
        ::close(m_mb);
}

// Follows the next-block links from m_nextBlock until it finds a block holding records, skipping
// empty and damaged blocks. Returning false ends the walk. No block is visited twice, and at most
// fileBlocks blocks are visited, so a chain that loops still stops.
bool Table::loadBlock()
{
    const Header& hd = m_header;
    for (;;) {
        if (m_nextBlock == 0)
            return false;
        const int number = m_nextBlock;
        if (number < 1 || number > hd.fileBlocks) {
            m_findings.add("block chain leads out of the file");
            return false;
        }
        if (m_visited[static_cast<size_t>(number)] || m_blocksWalked >= hd.fileBlocks) {
            m_findings.add("block chain runs in a loop");
            return false;
        }
        m_visited[static_cast<size_t>(number)] = true;
        ++m_blocksWalked;
        // Block n starts at headerSize + (n - 1) × blockSize; with a 2048-byte header and
        // 4096-byte blocks, block 3 starts at 10240.
        const int64_t pos = hd.headerSize + static_cast<int64_t>(number - 1) * hd.blockSize;
        // A block beyond the end of the file ends the walk without a new finding, because the
        // constructor already counted the missing blocks.
        if (pos + hd.blockSize > m_dbSize || !readAt(m_db, pos, m_block.data(), m_block.size()))
            return false; // cut short: already reported
        // The next link is taken before this block is judged, so an empty or skipped block still
        // leads on to the rest of the chain.
        m_nextBlock = static_cast<int>(le16(m_block.data()));
        // The offset of the last record is read as a signed value, and a negative one means the
        // block holds no records. With 16-byte records, an offset of 32 means 3 records.
        const int last = static_cast<int16_t>(le16(m_block.data() + 4));
        if (last < 0) {
            continue; // an empty block
        }
        const int capacity = (hd.blockSize - BlockHeaderSize) / hd.recordSize;
        // The offset must be a multiple of the record size, and the record count must fit the
        // block. For example, 4096-byte blocks of 16-byte records hold (4096 - 6) / 16 = 255
        // records.
        if (last % hd.recordSize != 0 || last / hd.recordSize + 1 > capacity) {
            m_findings.add("damaged data block skipped");
            continue;
        }
        m_inBlock = last / hd.recordSize + 1;
        m_position = 0;
        return true;
    }
}

// After the walk ends, m_done makes every later call return false without touching the chain
// again, so a mismatch with the header's record count is reported only once.
bool Table::next(Record& record)
{
    if (m_done)
        return false;
    while (m_position >= m_inBlock) {
        if (!loadBlock()) {
            m_done = true;
            if (m_recordsRead != m_header.numRecords)
                m_findings.add("the header counts " + std::to_string(m_header.numRecords) + " records, "
                    + std::to_string(m_recordsRead) + " were found");
            return false;
        }
    }
    // Records follow the 6-byte block header, recordSize bytes each.
    const unsigned char* raw
        = m_block.data() + BlockHeaderSize + static_cast<size_t>(m_position) * static_cast<size_t>(m_header.recordSize);
    ++m_position;
    const size_t n = m_header.fields.size();
    record.resize(n);
    for (size_t i = 0; i < n; ++i)
        record[i] = decode(raw, static_cast<int>(i));
    ++m_recordsRead;
    return true;
}

// Returns the Value as constructed whenever pxlib yields nothing for the field or the field's
// bytes are empty.
Value Table::decode(const unsigned char* record, int index)
{
    const Field& f = m_header.fields[static_cast<size_t>(index)];
    // pxlib's converters take a writable pointer; they only read from it.
    char* data = const_cast<char*>(reinterpret_cast<const char*>(record + f.offset));
    pxdoc_t* doc = m_px->doc;
    Value v;
    switch (f.type) {
    case FieldType::Alpha:
    case FieldType::Bcd: {
        char* text = nullptr;
        const int rc = f.type == FieldType::Alpha
            ? PX_get_data_alpha(doc, data, f.size, &text)
            : PX_get_data_bcd(doc, reinterpret_cast<unsigned char*>(data), f.size, &text);
        // A positive return with text gives Text and a negative return gives Broken; any other
        // return leaves the value as constructed.
        if (rc > 0 && text) {
            v.kind = Value::Kind::Text;
            // strnlen bounds the copied length even if the converter's text were unterminated.
            v.bytes.assign(text, ::strnlen(text, static_cast<size_t>(f.size) + 40));
        } else if (rc < 0) {
            v.kind = Value::Kind::Broken;
            v.bytes = "unreadable value";
        }
        // The text was allocated by pxlib, so it is released through the document's own free
        // function.
        if (text)
            doc->free(doc, text);
        return v;
    }
    case FieldType::Number:
    case FieldType::Currency:
    case FieldType::Timestamp: {
        double d = 0;
        if (PX_get_data_double(doc, data, 8, &d) > 0) {
            v.kind = Value::Kind::Number;
            v.number = d;
        }
        return v;
    }
    case FieldType::Short: {
        short s = 0;
        if (PX_get_data_short(doc, data, 2, &s) > 0) {
            v.kind = Value::Kind::Integer;
            v.integer = s;
        }
        return v;
    }
    case FieldType::Logical: {
        char c = 0;
        if (PX_get_data_byte(doc, data, 1, &c) > 0) {
            v.kind = Value::Kind::Logical;
            v.logical = c != 0;
        }
        return v;
    }
    case FieldType::Long:
    case FieldType::AutoInc:
    case FieldType::Date:
    case FieldType::Time: {
        // Big-endian with the sign bit flipped; all zero bytes is empty.
        const auto* p = record + f.offset;
        // For example, bytes 80 00 00 05 give 0x80000005, which flips to 5, while 7F FF FF FF flip
        // to 0xFFFFFFFF, which is -1.
        const uint32_t raw = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16
            | static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
        if (raw != 0) {
            v.kind = Value::Kind::Integer;
            v.integer = static_cast<int32_t>(raw ^ 0x80000000u);
        }
        return v;
    }
    case FieldType::Bytes: {
        const auto* p = record + f.offset;
        // A Bytes field whose bytes are all zero is treated as empty.
        if (std::any_of(p, p + f.size, [](unsigned char c) { return c != 0; })) {
            v.kind = Value::Kind::Bytes;
            v.bytes.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(f.size));
        }
        return v;
    }
    case FieldType::Memo:
    case FieldType::Blob:
    case FieldType::FmtMemo:
    case FieldType::Ole:
    case FieldType::Graphic:
        return decodeMemo(record + f.offset, f);
    }
    return v;
}

// The range is checked against the memo file size before reading, so a bad pointer cannot read
// past the file. It returns false when there is no memo file.
bool Table::readMb(int64_t offset, void* buffer, int64_t size)
{
    return m_mb >= 0 && offset >= 0 && size >= 0 && offset + size <= m_mbSize
        && readAt(m_mb, offset, buffer, static_cast<size_t>(size));
}

// The last 10 bytes of a memo field point into the memo file: the block's
// offset with the entry's index in its low byte, the length, the
// modification number. Up to size - 10 leading bytes are in the record.
Value Table::decodeMemo(const unsigned char* data, const Field& f)
{
    Value v;
    // For example, a 20-byte memo field has 10 leading bytes, the pointer at byte 10 and the
    // length at byte 14.
    const int leader = f.size - 10;
    const uint32_t pointer = le32(data + leader);
    const uint32_t length = le32(data + leader + 4);
    if (length == 0)
        return v;
    auto broken = [&](const char* why) {
        v.kind = Value::Kind::Broken;
        v.bytes = why;
        return v;
    };
    // A memo short enough to fit in the leading bytes is taken straight from the record, without
    // opening the memo file.
    if (length <= static_cast<uint32_t>(leader)) {
        v.kind = Value::Kind::Bytes;
        v.bytes.assign(reinterpret_cast<const char*>(data), length);
        return v;
    }
    if (m_mb < 0)
        return broken("memo file missing");
    // For example, pointer 0x00003005 gives block 0x3000 and entry 5.
    const int64_t block = pointer & 0xffffff00u;
    const unsigned index = pointer & 0xffu;
    // The block must be a whole 4 KB block after the first block and must start inside the memo
    // file.
    if (block < MbBlock || block % MbBlock != 0 || block >= m_mbSize)
        return broken("memo points outside the memo file");
    unsigned char head[12];
    if (!readMb(block, head, sizeof head))
        return broken("memo file cut short");
    std::string bytes;
    if (head[0] == 2) {
        // One memo in blocks of its own: type, block count, length,
        // modification number, then the text.
        if (index != 0xff)
            return broken("damaged memo pointer");
        if (le32(head + 3) != length)
            return broken("memo length differs from the memo file");
        bytes.resize(length);
        if (!readMb(block + 9, bytes.data(), length))
            return broken("memo file cut short");
    } else if (head[0] == 3) {
        // Up to 64 small memos in one block: a table of 5-byte entries
        // (offset / 16, length in 16-byte units, modification number,
        // length of the last unit) after a 12-byte header.
        if (index > 63)
            return broken("damaged memo pointer");
        unsigned char entry[5];
        if (!readMb(block + 12 + index * 5, entry, sizeof entry))
            return broken("memo file cut short");
        // For example, entry[1] = 3 and entry[4] = 5 give (3 - 1) × 16 + 5 = 37 bytes.
        const uint32_t size = entry[1] == 0 ? 0 : (static_cast<uint32_t>(entry[1]) - 1) * 16 + entry[4];
        if (entry[0] == 0 || size != length)
            return broken("memo length differs from the memo file");
        const int64_t start = block + static_cast<int64_t>(entry[0]) * 16;
        // The memo must end inside its own 4 KB block.
        if (start + length > block + MbBlock)
            return broken("damaged memo entry");
        bytes.resize(length);
        if (!readMb(start, bytes.data(), length))
            return broken("memo file cut short");
    } else {
        return broken("memo points to a block without memos");
    }
    v.kind = Value::Kind::Bytes;
    v.bytes = std::move(bytes);
    return v;
}

// Returns the length of the longest prefix made only of whole characters: single bytes below 0x80,
// or a lead byte from 0x81 to 0xfe followed by an accepted trail byte. For example, "AB" followed
// by a lone lead byte gives 2, because that lead byte has no trail after it.
size_t Cp949WholePrefix(const std::string& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c == 0x80 || c == 0xff || i + 1 >= n)
            return i;
        const unsigned char t = p[i + 1];
        const bool trail = (t >= 0x41 && t <= 0x5a) || (t >= 0x61 && t <= 0x7a) || (t >= 0x81 && t <= 0xfe);
        if (!trail)
            return i;
        i += 2;
    }
    return n;
}

} // namespace paradox
