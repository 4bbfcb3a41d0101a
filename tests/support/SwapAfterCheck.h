#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// While it lives, the next file opened for reading through PrivateFileAccess has its place taken
// once it was checked and before it is read, as another program could do: by a symbolic link to
// `linkTarget`, or by a named pipe. A reader left waiting on that pipe is let go after a bound
// well beyond any read's time, so that a read that waits fails its test instead of hanging it;
// releasedAWaitingReader() says whether one had to be.
class SwapAfterCheck
{
public:
    enum class Kind { link, pipe };

    explicit SwapAfterCheck(Kind kind, QString linkTarget = {});
    ~SwapAfterCheck();
    SwapAfterCheck(const SwapAfterCheck &) = delete;
    SwapAfterCheck &operator=(const SwapAfterCheck &) = delete;

    bool swapped() const { return m_swapped; }
    bool releasedAWaitingReader() const { return m_released; }

private:
    void swap(const QString &path);
    void releaseWaitingReaders(QByteArray pipe);

    Kind m_kind;
    QString m_linkTarget;
    bool m_swapped = false;
    std::atomic<bool> m_released = false;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::thread m_releaser;
};
