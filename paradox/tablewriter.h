#pragma once
// Writing Paradox tables with pxlib, for test fixtures and benchmark data
// only (the program itself never writes Paradox files). Values are given as
// the old program stored them: text as code-page bytes, which are cut to
// the field size here byte by byte (a fixture may want a cut character).
//
// The table is built in memory (fmemopen) and written to its file at
// close(): pxlib rewrites the header after every record, which is slow on a
// file. Memo fields go to the .MB file named in the options.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

struct px_doc;

namespace paradox {

struct WriteField {
    std::string name;
    char type = 'A'; // 'A', 'N', 'I', '+', 'S', 'L', 'M'
    int size = 0; // 'A': bytes; 'M': bytes in the record (10 or more)
};

// Null, text bytes, integer, number, logical.
using Cell = std::variant<std::monostate, std::string, int64_t, double, bool>;

struct WriteOptions {
    int blockKb = 16;
    int codePage = 949;
    std::string mbPath; // needed when a memo does not fit its record
    int64_t capacity = 20000; // rows the in-memory file has room for
    bool keyed = false; // file type of a table with a primary key
};

class TableWriter {
public:
    TableWriter(const std::string& dbPath, const std::vector<WriteField>& fields, const WriteOptions& options = {});
    ~TableWriter();
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    // Adds a row; cells beyond the row's end are null. Throws std::runtime_error.
    void add(const std::vector<Cell>& row);
    // Writes the files. Throws std::runtime_error.
    void close();

private:
    std::string m_path;
    std::vector<WriteField> m_fields;
    std::vector<int> m_offsets;
    std::vector<char> m_memory;
    std::vector<char> m_record;
    void* m_fp = nullptr; // FILE*
    void* m_mb = nullptr; // FILE*
    px_doc* m_doc = nullptr;
    int64_t m_rows = 0;
};

} // namespace paradox
