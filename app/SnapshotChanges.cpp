// SnapshotChanges: two snapshots' endpoints paired through a hash of their keys; a key listed twice pairs in order.
#include "app/SnapshotChanges.h"
#include <unordered_map>

namespace {
struct KeyHash {
    size_t operator()(const ConnectionRecord* record) const { return EndpointHash(*record); }
};
struct KeyEqual {
    bool operator()(const ConnectionRecord* p, const ConnectionRecord* q) const { return SameEndpoint(*p, *q); }
};
}

SnapshotChanges Compare(const ConnectionRecord* before, size_t beforeCount, const ConnectionRecord* after,
                        size_t afterCount)
{
    SnapshotChanges changes;
    changes.matchOf.assign(beforeCount, SnapshotChanges::kNoMatch);
    // The first unpaired position in before of each key, and after each position the next one of the same key.
    std::unordered_map<const ConnectionRecord*, size_t, KeyHash, KeyEqual> firstOf(beforeCount * 2 + 1);
    std::vector<size_t> nextOf(beforeCount, SnapshotChanges::kNoMatch);
    std::vector<size_t> lastOf(beforeCount, SnapshotChanges::kNoMatch);
    for (size_t at = 0; at < beforeCount; ++at) {
        auto known = firstOf.emplace(&before[at], at);
        if (!known.second) {
            size_t& last = lastOf[known.first->second];
            nextOf[last == SnapshotChanges::kNoMatch ? known.first->second : last] = at;
            last = at;
        }
    }
    for (size_t at = 0; at < afterCount; ++at) {
        auto known = firstOf.find(&after[at]);
        if (known == firstOf.end()) {
            changes.appeared.push_back(at);
            continue;
        }
        const size_t paired = known->second;
        changes.matchOf[paired] = at;
        if (before[paired].tcpState != after[at].tcpState)
            changes.restated.push_back(at);
        const size_t next = nextOf[paired];
        if (next == SnapshotChanges::kNoMatch) {
            firstOf.erase(known);
        } else {
            // The key's remaining positions move up one; the map's key must be a record of the same key.
            lastOf[next] = lastOf[paired] == next ? SnapshotChanges::kNoMatch : lastOf[paired];
            firstOf.erase(known);
            firstOf.emplace(&before[next], next);
        }
    }
    for (size_t at = 0; at < beforeCount; ++at) {
        if (changes.matchOf[at] == SnapshotChanges::kNoMatch)
            changes.vanished.push_back(at);
    }
    return changes;
}

SnapshotChanges Compare(const ConnectionTable& before, const ConnectionTable& after)
{
    return Compare(before.records, static_cast<size_t>(before.count), after.records, static_cast<size_t>(after.count));
}
