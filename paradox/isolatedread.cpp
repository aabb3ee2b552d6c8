/*
 * Reads a Paradox table in a forked child and streams what it decodes to the parent over a pipe,
 * so a crash or hang while reading ends only the child. The child builds a Table and sends framed
 * messages, built by Writer: one header message, one message per record, then a closing message
 * with the findings. If the Table throws, it sends a single error message instead. The parent
 * polls the pipe with the idle limit, cuts whole messages out of its buffer, decodes them with
 * Reader and hands them to the callbacks. Any failure kills and reaps the child before returning.
 * A record message that arrives before the header is treated as damage.
 */
#include "paradox/isolatedread.h"

#include <cerrno>
#include <fcntl.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace paradox {

namespace {

// Messages on the pipe: a type byte, a 4-byte length, the payload.
enum : char { MsgHeader = 'H', MsgRecord = 'R', MsgEnd = 'E', MsgError = 'X' };

// Frames messages into one buffer and writes them out in batches. Each begin must be paired with
// an end, with the payload written in between, because end fills in the length at the position
// that begin recorded.
class Writer {
public:
    explicit Writer(int fd)
        : m_fd(fd)
    {
        // The 128 KB reserve covers a batch that reaches the 64 KB flush point plus the message
        // that crosses it, so the buffer rarely reallocates.
        m_buffer.reserve(1 << 17);
    }
    void begin(char type)
    {
        m_start = m_buffer.size();
        m_buffer.push_back(type);
        // These four zero bytes hold the place of the length until end writes it.
        m_buffer.append(4, '\0');
    }
    void end()
    {
        // The length counts only the payload, not the type byte or the length field itself. For
        // example, a message begun at offset 100, with the buffer now 137 bytes long, has 137 -
        // 100 - 5 = 32 payload bytes. Numbers are copied in host byte order, which is fine because
        // the reader is a fork on the same machine.
        const uint32_t n = static_cast<uint32_t>(m_buffer.size() - m_start - 5);
        std::memcpy(&m_buffer[m_start + 1], &n, 4);
        // Bytes reach the pipe only once 64 KB are pending or on an explicit flush, so the parent
        // sees records in bursts. The child's final flush sends whatever is left.
        if (m_buffer.size() >= (1 << 16))
            flush();
    }
    void u8(unsigned char v) { m_buffer.push_back(static_cast<char>(v)); }
    void i64(int64_t v) { m_buffer.append(reinterpret_cast<const char*>(&v), 8); }
    void f64(double v) { m_buffer.append(reinterpret_cast<const char*>(&v), 8); }
    // A string is sent as a 4-byte length followed by its bytes; Reader::str reads it back the
    // same way.
    void str(const std::string& s)
    {
        const uint32_t n = static_cast<uint32_t>(s.size());
        m_buffer.append(reinterpret_cast<const char*>(&n), 4);
        m_buffer.append(s);
    }
    bool flush()
    {
        const char* p = m_buffer.data();
        size_t left = m_buffer.size();
        while (left > 0) {
            // A pipe write may take only part of the data, so the loop continues from where it
            // stopped. EINTR is retried, and any other failure returns false with the buffer left
            // as it was.
            const ssize_t n = ::write(m_fd, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            p += n;
            left -= static_cast<size_t>(n);
        }
        m_buffer.clear();
        return true;
    }

private:
    int m_fd;
    std::string m_buffer;
    size_t m_start = 0;
};

// Reads the fields of one message payload. Once a read would run past the end, ok turns false for
// good: later numbers read as zero and strings are left unchanged, so callers check ok once after
// reading everything.
class Reader {
public:
    Reader(const char* data, size_t size)
        : m_p(data)
        , m_end(data + size)
    {
    }
    bool ok() const { return m_ok; }
    unsigned char u8()
    {
        if (!need(1))
            return 0;
        return static_cast<unsigned char>(*m_p++);
    }
    int64_t i64()
    {
        int64_t v = 0;
        if (need(8)) {
            std::memcpy(&v, m_p, 8);
            m_p += 8;
        }
        return v;
    }
    double f64()
    {
        double v = 0;
        if (need(8)) {
            std::memcpy(&v, m_p, 8);
            m_p += 8;
        }
        return v;
    }
    void str(std::string& out)
    {
        uint32_t n = 0;
        if (!need(4))
            return;
        std::memcpy(&n, m_p, 4);
        m_p += 4;
        // A length larger than what remains fails the read instead of copying past the end of the
        // message.
        if (!need(n))
            return;
        out.assign(m_p, n);
        m_p += n;
    }

private:
    bool need(size_t n)
    {
        if (static_cast<size_t>(m_end - m_p) < n)
            m_ok = false;
        return m_ok;
    }
    const char* m_p;
    const char* m_end;
    bool m_ok = true;
};

// Runs only in the forked child and never returns. It ends with _exit, so the parent's exit
// handlers and unflushed stdio buffers are not run a second time.
[[noreturn]] void childMain(int out, int dbFd, int mbFd, const std::string& fault)
{
    // The parent's handlers (a test runner's, the sanitizers') are not for
    // the child: a fault ends it at once.
    for (int sig : { SIGPIPE, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT })
        std::signal(sig, SIG_DFL);
    Writer w(out);
    try {
        Table table(dbFd, mbFd);
        const Header& h = table.header();
        w.begin(MsgHeader);
        // Eleven values, in this exact order. parseHeader reads them back in the same order, so
        // the two must change together.
        for (int64_t v : { int64_t(h.fileVersion), int64_t(h.fileType), int64_t(h.recordSize), int64_t(h.headerSize),
                 int64_t(h.blockSize), int64_t(h.fileBlocks), int64_t(h.firstBlock), h.numRecords, int64_t(h.codePage),
                 h.autoInc, int64_t(h.fields.size()) })
            w.i64(v);
        for (const Field& f : h.fields) {
            w.str(f.name);
            w.u8(static_cast<unsigned char>(f.type));
            w.i64(f.size);
            w.i64(f.offset);
        }
        w.end();
        // With fault "crash" or "hang", the header is flushed first, so the parent already holds
        // it when the child aborts or pauses forever. This lets the Crashed and TimedOut outcomes
        // arise after a header has come through.
        if (fault == "crash") {
            w.flush();
            std::abort();
        }
        if (fault == "hang") {
            w.flush();
            for (;;)
                ::pause();
        }
        Record r;
        while (table.next(r)) {
            w.begin(MsgRecord);
            // Each value is sent as its kind byte followed by a payload chosen by that kind; Null
            // has no payload. parseRecord mirrors this switch.
            for (const Value& v : r) {
                w.u8(static_cast<unsigned char>(v.kind));
                switch (v.kind) {
                case Value::Kind::Null:
                    break;
                case Value::Kind::Text:
                case Value::Kind::Bytes:
                case Value::Kind::Broken:
                    w.str(v.bytes);
                    break;
                case Value::Kind::Integer:
                    w.i64(v.integer);
                    break;
                case Value::Kind::Number:
                    w.f64(v.number);
                    break;
                case Value::Kind::Logical:
                    w.u8(v.logical ? 1 : 0);
                    break;
                }
            }
            w.end();
        }
        w.begin(MsgEnd);
        // The end message holds the number of records read, the number of finding lines, then the
        // lines themselves. The parent skips the first number and counts records itself.
        const std::vector<std::string> lines = table.findings().lines();
        w.i64(table.recordsRead());
        w.i64(static_cast<int64_t>(lines.size()));
        for (const std::string& l : lines)
            w.str(l);
        w.end();
    } catch (const std::exception& e) {
        w.begin(MsgError);
        w.str(e.what());
        w.end();
    }
    w.flush();
    ::_exit(0);
}

// Reads the eleven values in childMain's order. The field count is checked against 0..255 before
// the resize, so a damaged count cannot cause a huge allocation.
bool parseHeader(Reader& in, Header& h)
{
    h.fileVersion = static_cast<int>(in.i64());
    h.fileType = static_cast<int>(in.i64());
    h.recordSize = static_cast<int>(in.i64());
    h.headerSize = static_cast<int>(in.i64());
    h.blockSize = static_cast<int>(in.i64());
    h.fileBlocks = static_cast<int>(in.i64());
    h.firstBlock = static_cast<int>(in.i64());
    h.numRecords = in.i64();
    h.codePage = static_cast<int>(in.i64());
    h.autoInc = in.i64();
    const int64_t n = in.i64();
    if (!in.ok() || n < 0 || n > 255)
        return false;
    h.fields.resize(static_cast<size_t>(n));
    for (Field& f : h.fields) {
        in.str(f.name);
        f.type = static_cast<FieldType>(in.u8());
        f.size = static_cast<int>(in.i64());
        f.offset = static_cast<int>(in.i64());
    }
    return in.ok();
}

// Expects exactly `fields` values. A kind byte outside the known kinds makes it return false.
bool parseRecord(Reader& in, size_t fields, Record& r)
{
    r.resize(fields);
    for (Value& v : r) {
        v.kind = static_cast<Value::Kind>(in.u8());
        switch (v.kind) {
        case Value::Kind::Null:
            break;
        case Value::Kind::Text:
        case Value::Kind::Bytes:
        case Value::Kind::Broken:
            in.str(v.bytes);
            break;
        case Value::Kind::Integer:
            v.integer = in.i64();
            break;
        case Value::Kind::Number:
            v.number = in.f64();
            break;
        case Value::Kind::Logical:
            v.logical = in.u8() != 0;
            break;
        default:
            return false;
        }
    }
    return in.ok();
}

} // namespace

// Forks the reader, then loops: poll, read a chunk, handle each whole message, and keep any
// partial one for the next chunk. The guard makes sure the child is killed and reaped on every
// exit path, including exceptions thrown by the callbacks.
ReadOutcome ReadTableIsolated(int dbFd, int mbFd, const ReadLimits& limits,
    const std::function<bool(const Header&)>& onHeader, const std::function<bool(const Record&)>& onRecord)
{
    ReadOutcome outcome;
    int fds[2];
    // O_CLOEXEC keeps the pipe ends out of programs this process may exec later. The forked child
    // still inherits both ends.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        outcome.status = ReadOutcome::Status::Crashed;
        outcome.message = std::string("cannot start the reader: ") + std::strerror(errno);
        return outcome;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        outcome.status = ReadOutcome::Status::Crashed;
        outcome.message = std::string("cannot start the reader: ") + std::strerror(errno);
        return outcome;
    }
    if (child == 0) {
        ::close(fds[0]);
        childMain(fds[1], dbFd, mbFd, limits.fault);
    }
    ::close(fds[1]);
    const int in = fds[0];

    // Ends the child whatever happens here (a callback may throw).
    struct Child {
        pid_t pid;
        int fd;
        bool reaped = false;
        int status = 0;
        void end(bool kill)
        {
            if (reaped)
                return;
            if (kill)
                ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            reaped = true;
        }
        ~Child()
        {
            end(true);
            ::close(fd);
        }
    } guard { child, in };

    std::string buffer;
    size_t consumed = 0;
    Header header;
    bool haveHeader = false;
    bool finished = false;
    Record record;
    // The 64 KB chunk matches the size at which the child flushes.
    char chunk[1 << 16];
    // Kills and reaps the child before returning, so no child outlives the call. outcome keeps the
    // records counted so far.
    auto fail = [&](ReadOutcome::Status status, const std::string& message) {
        guard.end(true);
        outcome.status = status;
        outcome.message = message;
        return outcome;
    };

    while (!finished) {
        pollfd p { in, POLLIN, 0 };
        // The timeout starts again with every poll, so it limits the silence between chunks, not
        // the length of the whole read.
        const int ready = ::poll(&p, 1, limits.idleMilliseconds);
        if (ready < 0 && errno == EINTR)
            continue;
        // The message is in whole seconds: the default 30000 ms gives "no record for 30 s", and
        // any limit under 1000 ms shows 0.
        if (ready == 0)
            return fail(ReadOutcome::Status::TimedOut,
                "no record for " + std::to_string(limits.idleMilliseconds / 1000) + " s");
        const ssize_t got = ::read(in, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 bytes means the child has closed its end, whether by exiting or by dying.
        // The reap below tells which.
        if (got <= 0)
            break; // the child is gone
        buffer.append(chunk, static_cast<size_t>(got));
        // Every whole message in the buffer.
        while (buffer.size() - consumed >= 5) {
            uint32_t length = 0;
            std::memcpy(&length, buffer.data() + consumed + 1, 4);
            if (buffer.size() - consumed - 5 < length)
                break;
            const char type = buffer[consumed];
            Reader msg(buffer.data() + consumed + 5, length);
            consumed += 5 + length;
            if (type == MsgHeader) {
                if (!parseHeader(msg, header))
                    return fail(ReadOutcome::Status::Crashed, "the reader sent a damaged header");
                haveHeader = true;
                if (onHeader && !onHeader(header))
                    return fail(ReadOutcome::Status::Stopped, "stopped");
            } else if (type == MsgRecord) {
                // A record that comes before any header, or that does not parse against the
                // header's field count, counts as damage.
                if (!haveHeader || !parseRecord(msg, header.fields.size(), record))
                    return fail(ReadOutcome::Status::Crashed, "the reader sent a damaged record");
                ++outcome.records;
                if (onRecord && !onRecord(record))
                    return fail(ReadOutcome::Status::Stopped, "stopped");
            } else if (type == MsgEnd) {
                msg.i64();
                const int64_t n = msg.i64();
                // The loop stops when the payload runs out, so a short end message yields fewer
                // finding lines rather than a failure.
                for (int64_t i = 0; i < n && msg.ok(); ++i) {
                    std::string line;
                    msg.str(line);
                    outcome.findings.push_back(line);
                }
                finished = true;
            } else if (type == MsgError) {
                std::string why;
                msg.str(why);
                // The child has sent its error and is about to exit, so it is waited for rather
                // than killed.
                guard.end(false);
                outcome.status = ReadOutcome::Status::Unreadable;
                outcome.message = why;
                return outcome;
            } else {
                return fail(ReadOutcome::Status::Crashed, "the reader sent a damaged message");
            }
        }
        // Handled bytes are dropped only once more than 1 MB has piled up, to avoid moving the
        // buffer on every chunk. consumed then starts again at the front.
        if (consumed > (1 << 20)) {
            buffer.erase(0, consumed);
            consumed = 0;
        }
    }
    // After the end message the child exits normally and is just waited for. When the pipe closed
    // early it is killed first, then reaped either way.
    guard.end(!finished);
    if (finished)
        return outcome;
    outcome.status = ReadOutcome::Status::Crashed;
    // The signal is reported by number and name; for example, the "crash" fault's abort shows up
    // as SIGABRT.
    if (WIFSIGNALED(guard.status))
        outcome.message = std::string("the reader ended with signal ") + std::to_string(WTERMSIG(guard.status))
            + " (" + ::strsignal(WTERMSIG(guard.status)) + ")";
    else
        outcome.message = "the reader ended before the end of the table";
    return outcome;
}

} // namespace paradox
