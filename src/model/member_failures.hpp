#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/result.hpp"

namespace vostrel {

// The members of one JSON object whose values failed, in the order they came. A later member
// of the same name cancels a failure (the last of repeated members counts), and the earliest
// failure left is the object's error. Names sit in one buffer, found through an open-addressed
// table, so that an object of a quarter of a million failing members costs about what reading
// it costs.
class MemberFailures {
public:
    struct Entry {
        std::size_t hash;
        std::size_t offset;
        std::size_t length;
        std::string_view expected;  // the value was not this
        std::size_t inside;         // or, when not 0, errors()[inside - 1] failed inside it
        bool live;
    };

    [[nodiscard]] bool empty() const { return live_ == 0; }

    // A member of this name begins: an earlier failure of it no longer counts.
    void cancel(std::string_view name);

    void add(std::string_view name, std::string_view expected, std::optional<Error> inside);

    // The earliest failure left whose name `counts`.
    template <class Counts>
    [[nodiscard]] const Entry* first(Counts counts) const {
        for (const Entry& entry : entries_) {
            if (entry.live && counts(name(entry))) return &entry;
        }
        return nullptr;
    }

    [[nodiscard]] std::string_view name(const Entry& entry) const {
        return std::string_view(names_).substr(entry.offset, entry.length);
    }
    [[nodiscard]] const Error& inside(const Entry& entry) const {
        return errors_[entry.inside - 1];
    }

private:
    // The table slot holding `name`, or the empty slot where it would go.
    std::size_t slot(std::string_view name, std::size_t hash) const;
    void grow();

    std::string names_;
    std::vector<Entry> entries_;
    std::vector<Error> errors_;
    std::vector<std::size_t> table_;  // the newest entry of each name, + 1; 0 is empty
    std::size_t live_ = 0;
};

}  // namespace vostrel
