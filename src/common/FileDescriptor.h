#pragma once

#include "common/Error.h"
#include "common/Result.h"

#include <QByteArray>

// A descriptor this process opened, owned: it is closed exactly once, when its owner goes.
// Move-only. Reads go through the descriptor itself, so they reach the very file that was opened
// whatever has taken its path since.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(FileDescriptor &&other) noexcept;
    FileDescriptor &operator=(FileDescriptor &&other) noexcept;
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    ~FileDescriptor();

    int get() const { return m_fd; }

    // The size of what is open, as the system has it now.
    Result<qint64, Error> size() const;
    // Reads on from where the descriptor stands until the end, or until `maxBytes` were read;
    // the system's reason when a read fails.
    Result<QByteArray, Error> read(qint64 maxBytes) const;

private:
    int m_fd = -1;
};
