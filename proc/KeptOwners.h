// KeptOwners: what was looked up of each process, kept by process ID while the process runs.
#pragma once
#include "proc/ProcessInspector.h"
#include <iterator>
#include <unordered_map>

// The owners that reads of the tables looked up, so that a read looks up only the processes it has not met before.
// A process counts as the one met before while it is listed and started at the same moment; a reused ID is looked up
// afresh.
template <class Owner>
class KeptOwners {
public:
    // A read begins; End forgets the owners it did not meet.
    void Begin() { ++read; }
    void End()
    {
        for (auto kept = owners.begin(); kept != owners.end();)
            kept = kept->second.seen == read ? std::next(kept) : owners.erase(kept);
    }
    void Clear() { owners.clear(); }

    // The owner of the ID where this read met it already, or an earlier read did and it still runs; null where it is to
    // be looked up afresh.
    Owner* Find(DWORD processId, ProcessInspector& processes)
    {
        const auto known = owners.find(processId);
        if (known == owners.end())
            return nullptr;
        Kept& kept = known->second;
        if (kept.seen != read && !processes.StillRunning(processId, kept.created))
            return nullptr;
        kept.seen = read;
        return &kept.owner;
    }
    // Keeps an owner this read looked up, with the creation time the lookup read (0: not read, so the next read looks
    // it up again).
    Owner& Keep(DWORD processId, ULONGLONG created, const Owner& owner)
    {
        return (owners[processId] = Kept{owner, created, read}).owner;
    }
    // The owner as the last read met it; null where it did not.
    const Owner* Known(DWORD processId) const
    {
        const auto known = owners.find(processId);
        return known != owners.end() ? &known->second.owner : nullptr;
    }
    size_t Size() const { return owners.size(); }

private:
    struct Kept {
        Owner owner;
        ULONGLONG created;
        unsigned seen;   // the last read that met it
    };

    std::unordered_map<DWORD, Kept> owners;
    unsigned read = 0;   // counts the reads
};
