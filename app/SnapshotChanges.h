// SnapshotChanges: what one snapshot changed against the one before, endpoint by endpoint; the window's marks and
// QuorlCon's change lines both come from it.
#pragma once
#include "app/ConnectionTable.h"
#include <vector>

// What one refresh changed against the one before: lists of positions, nothing drawn yet. An endpoint is the same
// where SameEndpoint says so; its state may differ.
struct SnapshotChanges {
    enum : size_t { kNoMatch = static_cast<size_t>(-1) };
    std::vector<size_t> appeared;   // positions in after of endpoints that before lacks
    std::vector<size_t> vanished;   // positions in before of endpoints that after lacks
    std::vector<size_t> restated;   // positions in after of endpoints whose state changed
    std::vector<size_t> matchOf;    // by position in before: the same endpoint's position in after, or kNoMatch
};

SnapshotChanges Compare(const ConnectionRecord* before, size_t beforeCount, const ConnectionRecord* after,
                        size_t afterCount);
SnapshotChanges Compare(const ConnectionTable& before, const ConnectionTable& after);
