/*
 * Owns one raw descriptor. A move hands the number over and leaves -1 behind, and only a
 * non-negative number is closed, so each opened descriptor is closed exactly once. size() asks
 * fstat about the open file itself. read() pulls bytes from wherever the descriptor's position
 * stands, in bounded chunks, until end of file or the limit.
 */
#include "common/FileDescriptor.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

FileDescriptor::FileDescriptor(FileDescriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FileDescriptor &FileDescriptor::operator=(FileDescriptor &&other) noexcept
{
    // Without this check, x = std::move(x) would close the descriptor and then keep its now-closed
    // number.
    if (this != &other) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

FileDescriptor::~FileDescriptor()
{
    if (m_fd >= 0)
        close(m_fd);
}

Result<qint64, Error> FileDescriptor::size() const
{
    struct stat st {};
    if (fstat(m_fd, &st) != 0)
        return fail(Error::posix(errno));
    return qint64(st.st_size);
}

Result<QByteArray, Error> FileDescriptor::read(qint64 maxBytes) const
{
    // The buffer grows by at most 64 KiB per pass, so a large limit does not allocate everything
    // up front. With maxBytes 100000, the first pass asks for 65536 bytes and the second for the
    // remaining 34464.
    constexpr qint64 chunk = 1 << 16;
    QByteArray bytes;
    while (bytes.size() < maxBytes) {
        const qsizetype before = bytes.size();
        bytes.resize(before + std::min(chunk, maxBytes - before));
        const ssize_t n = ::read(m_fd, bytes.data() + before, size_t(bytes.size() - before));
        // An interrupted read delivered nothing, so the grown tail is dropped and the same read is
        // tried again.
        if (n < 0 && errno == EINTR) {
            bytes.resize(before);
            continue;
        }
        if (n < 0)
            return fail(Error::posix(errno));
        // Shrinks the buffer to what actually arrived. A short but non-zero read loops again,
        // while n == 0 means end of file. A maxBytes of zero or less skips the loop and gives an
        // empty array.
        bytes.resize(before + n);
        if (n == 0)
            break;
    }
    return bytes;
}
