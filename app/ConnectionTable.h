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
    ConnectionRecord* At(LPARAM index) const;
    void Clear();

    ConnectionRecord* records;
    int growStep;
    int capacity;
    int count;

private:
    ConnectionTable(const ConnectionTable&) = delete;
    ConnectionTable& operator=(const ConnectionTable&) = delete;
};
