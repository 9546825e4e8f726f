#pragma once
// A map from text keys to text values that keeps insertion order: lookup by
// exact key, iteration in order of first insertion, and inserting a key that
// is already present replaces its value in place. Used for colour maps and for
// a theme font's per-script typefaces.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora::pptx::model {

class OrderedStringMap {
public:
    using Entry = std::pair<std::string, std::string>;
    using const_iterator = std::vector<Entry>::const_iterator;

    // Inserts or replaces; a replaced entry keeps its position.
    void insert(std::string key, std::string value);
    // The value stored for `key`, or null.
    const std::string* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    const std::vector<Entry>& entries() const { return entries_; }
    void clear();

    // Same entries in the same order.
    friend bool operator==(const OrderedStringMap& a, const OrderedStringMap& b) {
        return a.entries_ == b.entries_;
    }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::vector<Entry> entries_;
    // Key -> position in entries_, so large maps stay linear to build.
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
};

}  // namespace velmora::pptx::model
