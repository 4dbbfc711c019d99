/*
 * Keeps a process-wide set of pointer pairs under one critical section. A pair enters through
 * NepNoteDelivery and leaves through NepForgetDelivery or NepTakeDelivery, whichever comes first;
 * the pointers serve as keys and are not dereferenced here.
 */
#include "NepDeliveries.h"

#include <windows.h>

#include <set>
#include <utility>

#include "NepLockGuard.h"

namespace
{
typedef std::pair<const void*, const void*> Delivery;

struct DeliveryBook
{
    DeliveryBook() { InitializeCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    std::set<Delivery> posted;
};

DeliveryBook& Book()
{
    static DeliveryBook* book = new DeliveryBook;     // outlives every thread that delivers
    return *book;
}
}

void NepNoteDelivery(const NepMessageInfo* info, const NepMessage* message)
{
    DeliveryBook& book = Book();
    CNepLockGuard guard(book.lock);
    book.posted.insert(Delivery(info, message));
}

void NepForgetDelivery(const NepMessageInfo* info, const NepMessage* message)
{
    DeliveryBook& book = Book();
    CNepLockGuard guard(book.lock);
    book.posted.erase(Delivery(info, message));
}

BOOL NepTakeDelivery(const NepMessageInfo* info, const NepMessage* message)
{
    if (!info || !message)
        return FALSE;
    DeliveryBook& book = Book();
    CNepLockGuard guard(book.lock);
    // A set holds a pair once at most, so erase gives 0 or 1 and the second taker gets FALSE.
    return book.posted.erase(Delivery(info, message)) == 1;
}
