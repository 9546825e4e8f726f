#include "pptx/model/theme_string_map.hpp"

namespace velmora::pptx::model {

void OrderedStringMap::insert(std::string key, std::string value) {
    if (auto it = index_.find(std::string_view(key)); it != index_.end()) {
        entries_[it->second].second = std::move(value);
        return;
    }
    index_.emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
}

const std::string* OrderedStringMap::find(std::string_view key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

void OrderedStringMap::clear() {
    entries_.clear();
    index_.clear();
}

}  // namespace velmora::pptx::model
