/*
 * Builds a Paradox table through pxlib in a buffer opened with fmemopen, and copies the used bytes
 * to the .DB path only at close(). The constructor lays out the record, sizes the buffer from
 * capacity and block size, and sets the header's code page, block size and key field before any
 * record. Each add() packs one row into a zeroed record buffer and hands it to pxlib. close()
 * follows the last add(), and after it the destructor has nothing left to release.
 */
#include "paradox/tablewriter.h"

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace paradox {

namespace {

// Any letter outside the seven the writer knows throws, which stops the constructor before pxlib
// is given the field.
int pxType(char t)
{
    switch (t) {
    case 'A':
        return pxfAlpha;
    case 'N':
        return pxfNumber;
    case 'I':
        return pxfLong;
    case '+':
        return pxfAutoInc;
    case 'S':
        return pxfShort;
    case 'L':
        return pxfLogical;
    case 'M':
        return pxfMemoBLOb;
    }
    throw std::runtime_error(std::string("unknown field type ") + t);
}

// Record width of a field: the declared size for text and memo, a fixed width otherwise, and 0 for
// a letter it does not know.
int fieldBytes(const WriteField& f)
{
    switch (f.type) {
    case 'A':
    case 'M':
        return f.size;
    case 'N':
        return 8;
    case 'I':
    case '+':
        return 4;
    case 'S':
        return 2;
    case 'L':
        return 1;
    }
    return 0;
}

// Drops pxlib's messages; failures are noticed through the return values checked below instead.
void quiet(pxdoc_t*, int, const char*, void*)
{
}

} // namespace

TableWriter::TableWriter(const std::string& dbPath, const std::vector<WriteField>& fields, const WriteOptions& o)
    : m_path(dbPath)
    , m_fields(fields)
{
    int recordSize = 0;
    for (const WriteField& f : fields) {
        m_offsets.push_back(recordSize);
        recordSize += fieldBytes(f);
    }
    // Example with the defaults and a 79-byte record: (16384 - 6) / 79 = 207 records per block,
    // and 20000 / 207 + 2 = 98 blocks, so the buffer gets 64 KB plus 98 × 16 KB.
    const int64_t perBlock = (o.blockKb * 1024 - 6) / recordSize;
    const int64_t blocks = o.capacity / perBlock + 2;
    m_memory.resize(static_cast<size_t>(64 * 1024 + blocks * o.blockKb * 1024));
    m_record.resize(static_cast<size_t>(recordSize));
    // The stream writes into m_memory's storage, so that vector must not be resized while m_fp is
    // open.
    FILE* fp = ::fmemopen(m_memory.data(), m_memory.size(), "w+");
    if (!fp)
        throw std::runtime_error("fmemopen failed");
    m_fp = fp;

    m_doc = PX_new3(quiet, nullptr, nullptr, nullptr, nullptr);
    // pxlib frees the descriptors with its document.
    auto* pf = static_cast<pxfield_t*>(std::calloc(fields.size(), sizeof(pxfield_t)));
    for (size_t i = 0; i < fields.size(); ++i) {
        pf[i].px_fname = ::strdup(fields[i].name.c_str());
        pf[i].px_ftype = static_cast<char>(pxType(fields[i].type));
        pf[i].px_flen = fieldBytes(fields[i]);
    }
    if (PX_create_fp(m_doc, pf, static_cast<int>(fields.size()), fp,
            o.keyed ? pxfFileTypIndexDB : pxfFileTypNonIndexDB)
        < 0)
        throw std::runtime_error("PX_create_fp failed");
    // Before the first record: the header is rewritten with every record.
    m_doc->px_head->px_doscodepage = o.codePage;
    // The block size is kept in kilobytes; close() multiplies it by 1024 to find the file's
    // length.
    m_doc->px_head->px_maxtablesize = o.blockKb;
    if (o.keyed)
        m_doc->px_head->px_primarykeyfields = 1;

    if (!o.mbPath.empty()) {
        // Unlike the table, the memo file is written straight to disk through its own stream.
        FILE* mb = std::fopen(o.mbPath.c_str(), "w+");
        if (!mb)
            throw std::runtime_error("cannot create " + o.mbPath);
        m_mb = mb;
        pxblob_t* blob = PX_new_blob(m_doc);
        if (!blob || PX_create_blob_fp(blob, mb) < 0)
            throw std::runtime_error("PX_create_blob_fp failed");
    }
}

TableWriter::~TableWriter()
{
    if (m_doc)
        PX_delete(m_doc);
    if (m_fp)
        std::fclose(static_cast<FILE*>(m_fp));
    if (m_mb)
        std::fclose(static_cast<FILE*>(m_mb));
}

// Missing trailing cells count as null, and a null cell leaves its bytes zero because the whole
// record is cleared first. Every other cell must hold the alternative that std::get reads for its
// field type.
void TableWriter::add(const std::vector<Cell>& row)
{
    char* rec = m_record.data();
    std::memset(rec, 0, m_record.size());
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const WriteField& f = m_fields[i];
        char* p = rec + m_offsets[i];
        const Cell cell = i < row.size() ? row[i] : Cell {};
        if (std::holds_alternative<std::monostate>(cell))
            continue; // all zero bytes: empty
        switch (f.type) {
        case 'A': {
            std::string text = std::get<std::string>(cell);
            if (text.size() > static_cast<size_t>(f.size))
                text.resize(static_cast<size_t>(f.size));
            PX_put_data_alpha(m_doc, p, f.size, text.data());
            break;
        }
        case 'N':
            PX_put_data_double(m_doc, p, 8,
                std::holds_alternative<double>(cell) ? std::get<double>(cell)
                                                     : static_cast<double>(std::get<int64_t>(cell)));
            break;
        case 'I':
        case '+':
            PX_put_data_long(m_doc, p, 4, static_cast<int>(std::get<int64_t>(cell)));
            break;
        case 'S':
            PX_put_data_short(m_doc, p, 2, static_cast<short>(std::get<int64_t>(cell)));
            break;
        case 'L':
            PX_put_data_byte(m_doc, p, 1, std::get<bool>(cell) ? 1 : 0);
            break;
        case 'M': {
            std::string text = std::get<std::string>(cell);
            // f.size bytes of the memo go in the record; what does not fit goes to the memo file
            // created in the constructor.
            if (PX_put_data_blob(m_doc, p, f.size, text.data(), static_cast<int>(text.size())) < 0)
                throw std::runtime_error("PX_put_data_blob failed");
            break;
        }
        }
    }
    if (PX_put_record(m_doc, rec) < 0)
        throw std::runtime_error("PX_put_record failed at row " + std::to_string(m_rows + 1));
    ++m_rows;
}

void TableWriter::close()
{
    // pxlib keeps the block being filled in a cache until the document closes.
    PX_close(m_doc);
    // PX_close comes first so that the header's block count is final. For example, a 2048-byte
    // header with 5 blocks of 16 KB gives 2048 + 5 × 16384 = 83968 bytes; the stream is flushed
    // before they are copied.
    const pxhead_t* h = m_doc->px_head;
    const size_t size = static_cast<size_t>(h->px_headersize)
        + static_cast<size_t>(h->px_fileblocks) * static_cast<size_t>(h->px_maxtablesize) * 1024;
    std::fflush(static_cast<FILE*>(m_fp));
    if (size > m_memory.size())
        throw std::runtime_error("table larger than its capacity");
    FILE* out = std::fopen(m_path.c_str(), "wb");
    if (!out)
        throw std::runtime_error("cannot create " + m_path);
    const bool ok = std::fwrite(m_memory.data(), 1, size, out) == size;
    if (std::fclose(out) != 0 || !ok)
        throw std::runtime_error("cannot write " + m_path);
    // The pointers are nulled so that the destructor does not release them a second time.
    PX_delete(m_doc);
    m_doc = nullptr;
    std::fclose(static_cast<FILE*>(m_fp));
    m_fp = nullptr;
    if (m_mb) {
        std::fclose(static_cast<FILE*>(m_mb));
        m_mb = nullptr;
    }
}

} // namespace paradox
