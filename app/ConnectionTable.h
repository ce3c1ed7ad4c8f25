// ConnectionTable: a growable array of connection records by value, indexed by position.
#pragma once
#include "app/ConnectionRecord.h"

class ConnectionTable {
public:
    ConnectionTable(int initialCapacity, int initialCount);
    virtual ~ConnectionTable();
    virtual int Equals(const ConnectionTable& other) const;
    virtual ConnectionTable& Assign(const ConnectionTable& other);

    int Append(const ConnectionRecord& record);
    // Makes room for at least this many records at once, keeping the records in use; never shrinks.
    void Reserve(int wanted);
    ConnectionRecord* At(LPARAM index) const;
    // The index of the first record of the same endpoint (protocol, family, addresses with their zones, ports and
    // owner), or -1.
    LPARAM FindEndpoint(const ConnectionRecord& endpoint) const;
    void Clear();
    // Exchanges the records, capacities and counts of the two tables; each keeps its growth step.
    void Swap(ConnectionTable& other);

    ConnectionRecord* records;
    int growStep;
    int capacity;
    int count;

private:
    ConnectionTable(const ConnectionTable&) = delete;
    ConnectionTable& operator=(const ConnectionTable&) = delete;
};
