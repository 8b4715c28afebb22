/*
 * Every call of hold() locks the same mutex.
 */
#include "ebook/extraction/LibXmlLock.h"

namespace LibXmlLock {

QMutexLocker<QMutex> hold()
{
    static QMutex lock;
    return QMutexLocker(&lock);
}

} // namespace LibXmlLock
