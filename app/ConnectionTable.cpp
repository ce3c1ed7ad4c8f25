// ConnectionTable: 32 records or as many as reserved, growing by 8, compared and copied bytewise, found by endpoint.
#include "app/ConnectionTable.h"
#include <cstring>
#include <utility>

namespace {
const int kFirstCapacity = 32;

ConnectionRecord* AllocateRecords(int capacity)
{
    return new ConnectionRecord[capacity];
}
}

ConnectionTable::ConnectionTable(int initialCapacity, int initialCount)
    : records(nullptr), growStep(8), capacity(0), count(0)
{
    if (initialCapacity > 0) {
        records = AllocateRecords(initialCapacity);
        capacity = initialCapacity;
    }
    if (initialCount > 0 && initialCount <= capacity) {
        count = initialCount;
        std::memset(records, 0, sizeof(ConnectionRecord) * count);
    }
}

ConnectionTable::~ConnectionTable()
{
    Clear();
}

// Answers 1 only for two tables with storage holding the same non-zero number of identical records.
int ConnectionTable::Equals(const ConnectionTable& other) const
{
    if (!records || !other.records || count == 0 || count != other.count)
        return 0;
    return std::memcmp(records, other.records, sizeof(ConnectionRecord) * count) == 0;
}

// Takes the other table's capacity and records in use; this table keeps its own growth step.
ConnectionTable& ConnectionTable::Assign(const ConnectionTable& other)
{
    Clear();
    if (other.records && other.capacity > 0) {
        records = AllocateRecords(other.capacity);
        capacity = other.capacity;
        count = other.count;
        std::memcpy(records, other.records, sizeof(ConnectionRecord) * count);
    }
    return *this;
}

// Copies the record to the end and answers its index.
int ConnectionTable::Append(const ConnectionRecord& record)
{
    if (capacity == 0) {
        records = AllocateRecords(kFirstCapacity);
        capacity = kFirstCapacity;
    } else if (count + 1 > capacity) {
        ConnectionRecord* grown = AllocateRecords(capacity + growStep);
        std::memcpy(grown, records, sizeof(ConnectionRecord) * count);
        delete[] records;
        records = grown;
        capacity += growStep;
    }
    std::memcpy(&records[count], &record, sizeof(ConnectionRecord));
    return count++;
}

void ConnectionTable::Reserve(int wanted)
{
    if (wanted <= capacity)
        return;
    ConnectionRecord* grown = AllocateRecords(wanted);
    if (count > 0)
        std::memcpy(grown, records, sizeof(ConnectionRecord) * count);
    delete[] records;
    records = grown;
    capacity = wanted;
}

// Answers the record at the index, or null for an index not in use.
ConnectionRecord* ConnectionTable::At(LPARAM index) const
{
    if (!records || index < 0 || index >= count)
        return nullptr;
    return &records[index];
}

LPARAM ConnectionTable::FindEndpoint(const ConnectionRecord& endpoint) const
{
    for (int index = 0; index < count; ++index) {
        if (SameEndpoint(records[index], endpoint))
            return index;
    }
    return -1;
}

void ConnectionTable::Clear()
{
    delete[] records;
    records = nullptr;
    capacity = 0;
    count = 0;
}

void ConnectionTable::Swap(ConnectionTable& other)
{
    std::swap(records, other.records);
    std::swap(capacity, other.capacity);
    std::swap(count, other.count);
}
