/*
 * Keeps failures in an append-only list and finds the newest one of a name by linear probing. Both
 * add and cancel locate the name through slot; a replaced or cancelled entry is only marked dead,
 * and live_ counts the rest.
 */
#include "model/member_failures.hpp"

#include <functional>

namespace vostrel {

// Needs a power-of-two table with at least one empty slot, or the loop would not end; grow and the
// half-full rule in add provide both. With 16 slots, hash 35 starts at slot 3.
std::size_t MemberFailures::slot(std::string_view name, std::size_t hash) const {
    const std::size_t mask = table_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        if (table_[at] == 0) return at;
        const Entry& entry = entries_[table_[at] - 1];
        if (entry.hash == hash && this->name(entry) == name) return at;
    }
}

void MemberFailures::grow() {
    std::vector<std::size_t> old(table_.empty() ? 16 : table_.size() * 2, 0);
    // The swap comes first because slot probes table_, which must already be the larger, empty
    // one.
    old.swap(table_);
    for (std::size_t index : old) {
        if (index == 0) continue;
        const Entry& entry = entries_[index - 1];
        table_[slot(name(entry), entry.hash)] = index;
    }
}

void MemberFailures::cancel(std::string_view name) {
    // Also covers the time before the first add, when table_ has no slots to probe.
    if (live_ == 0) return;
    const std::size_t at = slot(name, std::hash<std::string_view>{}(name));
    if (table_[at] == 0) return;
    Entry& entry = entries_[table_[at] - 1];
    if (entry.live) {
        entry.live = false;
        --live_;
    }
}

void MemberFailures::add(std::string_view name, std::string_view expected,
                         std::optional<Error> inside) {
    // At most half full, so that probing stays short.
    if (2 * (entries_.size() + 1) > table_.size()) grow();
    const std::size_t hash = std::hash<std::string_view>{}(name);
    const std::size_t at = slot(name, hash);
    std::size_t offset = names_.size();
    // A repeated name reuses its bytes in names_, but its new entry goes to the end, so order
    // follows the latest failure.
    if (table_[at] != 0) {
        Entry& earlier = entries_[table_[at] - 1];
        offset = earlier.offset;
        if (earlier.live) {
            earlier.live = false;
            --live_;
        }
    } else {
        names_.append(name);
    }
    std::size_t error = 0;
    if (inside) {
        errors_.push_back(std::move(*inside));
        error = errors_.size();
    }
    entries_.push_back(Entry{hash, offset, name.size(), expected, error, true});
    table_[at] = entries_.size();
    ++live_;
}

}  // namespace vostrel
