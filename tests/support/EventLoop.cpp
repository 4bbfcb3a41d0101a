/*
 * Five rounds of deferred deletions then pending events, so follow-on postings run too.
 */
#include "support/EventLoop.h"

#include <QCoreApplication>

namespace EventLoop {
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
} // namespace EventLoop
