#pragma once
// Slides, slide layouts and slide masters: the parts that carry a shape tree.
// Records refer to one another by part path only. `Slide` is the model record
// of a slide part, not the Python value class of the same name.
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "json/record.hpp"
#include "pptx/model/color_map.hpp"
#include "pptx/model/fill.hpp"
#include "pptx/model/picture_fill.hpp"
#include "pptx/model/shape_tree.hpp"
#include "pptx/model/style.hpp"
#include "pptx/model/text_paragraph.hpp"
namespace velmora::pptx::model {

struct Slide {
  std::string partPath;
  std::optional<std::string> name;
  std::optional<std::string> layoutPartPath;
  bool showMasterShapes = true;
  std::optional<ShapeFill> background;
  std::optional<PictureFill> backgroundPicture;
  std::optional<StyleReference> backgroundReference;
  std::vector<ShapeNode> shapes;  // drawing order
  // The slide's own colour mapping; present (even empty) exactly when the
  // part carries an override.
  std::optional<ColorMap> colorMapOverride;
  std::string notes;  // plain notes text; empty when there are none
  std::optional<bool> hidden;

  bool operator==(const Slide&) const = default;
};

// The slides of a package in deck order, used like a vector of slides. Each
// entry holds its record by pointer so that entries naming one slide part can
// share one record (the loader reads such a part once): a write access to a
// shared entry gives it its own copy first, and a copy of the list copies the
// records, keeping which entries share.
class SlideList {
  using Pointer = std::shared_ptr<Slide>;
  using Entries = std::vector<Pointer>;

 public:
  template <bool Const>
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Slide;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const Slide*, Slide*>;
    using reference = std::conditional_t<Const, const Slide&, Slide&>;
    using List = std::conditional_t<Const, const SlideList, SlideList>;

    Iterator() = default;
    Iterator(List* list, std::size_t index) : list_(list), index_(index) {}
    operator Iterator<true>() const
      requires(!Const)
    {
      return {list_, index_};
    }

    reference operator*() const { return (*list_)[index_]; }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type n) const { return *(*this + n); }
    Iterator& operator++() { return ++index_, *this; }
    Iterator operator++(int) { return {list_, index_++}; }
    Iterator& operator--() { return --index_, *this; }
    Iterator operator--(int) { return {list_, index_--}; }
    Iterator& operator+=(difference_type n) { return index_ += n, *this; }
    Iterator& operator-=(difference_type n) { return index_ -= n, *this; }
    friend Iterator operator+(Iterator i, difference_type n) { return i += n; }
    friend Iterator operator+(difference_type n, Iterator i) { return i += n; }
    friend Iterator operator-(Iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.index_ <=> b.index_; }
    std::size_t index() const { return index_; }

   private:
    List* list_ = nullptr;
    std::size_t index_ = 0;
  };
  using value_type = Slide;
  using size_type = std::size_t;
  using reference = Slide&;
  using const_reference = const Slide&;
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  SlideList() = default;
  SlideList(std::vector<Slide> slides) {
    entries_.reserve(slides.size());
    for (Slide& s : slides) entries_.push_back(std::make_shared<Slide>(std::move(s)));
  }
  SlideList(std::initializer_list<Slide> slides) : SlideList(std::vector<Slide>(slides)) {}
  SlideList(const SlideList& o) { copy_from(o); }
  SlideList(SlideList&&) noexcept = default;
  SlideList& operator=(const SlideList& o) {
    if (this != &o) copy_from(o);
    return *this;
  }
  SlideList& operator=(SlideList&&) noexcept = default;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void reserve(std::size_t n) { entries_.reserve(n); }
  void clear() { entries_.clear(); }

  const Slide& operator[](std::size_t i) const { return *entries_[i]; }
  Slide& operator[](std::size_t i) { return own(i); }
  const Slide& at(std::size_t i) const { return *entries_.at(i); }
  Slide& at(std::size_t i) { return (void)entries_.at(i), own(i); }
  const Slide& front() const { return *entries_.front(); }
  Slide& front() { return own(0); }
  const Slide& back() const { return *entries_.back(); }
  Slide& back() { return own(entries_.size() - 1); }

  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size()}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

  void push_back(Slide slide) { entries_.push_back(std::make_shared<Slide>(std::move(slide))); }
  template <class... Args>
  Slide& emplace_back(Args&&... args) {
    entries_.push_back(std::make_shared<Slide>(std::forward<Args>(args)...));
    return *entries_.back();
  }
  // Appends an entry that shares the record of entry `i`.
  void push_back_shared(std::size_t i) { entries_.push_back(entries_[i]); }
  // Whether entries i and j hold one record.
  bool shares(std::size_t i, std::size_t j) const { return entries_[i] == entries_[j]; }
  void pop_back() { entries_.pop_back(); }
  iterator insert(const_iterator at, Slide slide) {
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at.index()),
                    std::make_shared<Slide>(std::move(slide)));
    return {this, at.index()};
  }
  iterator erase(const_iterator at) { return erase(at, at + 1); }
  iterator erase(const_iterator from, const_iterator to) {
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(from.index()),
                   entries_.begin() + static_cast<std::ptrdiff_t>(to.index()));
    return {this, from.index()};
  }

  friend bool operator==(const SlideList& a, const SlideList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a.entries_[i] != b.entries_[i] && !(*a.entries_[i] == *b.entries_[i])) return false;
    return true;
  }

 private:
  Slide& own(std::size_t i) {
    Pointer& p = entries_[i];
    if (p.use_count() > 1) p = std::make_shared<Slide>(std::as_const(*p));
    return *p;
  }
  void copy_from(const SlideList& o) {
    Entries copied;
    copied.reserve(o.entries_.size());
    std::unordered_map<const Slide*, std::size_t> first;  // shared records only
    for (const Pointer& p : o.entries_) {
      if (p.use_count() > 1) {
        auto [at, added] = first.try_emplace(p.get(), copied.size());
        if (!added) {
          copied.push_back(copied[at->second]);
          continue;
        }
      }
      copied.push_back(std::make_shared<Slide>(*p));
    }
    entries_ = std::move(copied);
  }

  Entries entries_;
};

struct SlideLayout {
  std::string partPath;
  std::optional<std::string> name;
  std::optional<std::string> layoutType;  // verbatim layout type attribute
  std::optional<std::string> masterPartPath;
  bool showMasterShapes = true;
  std::optional<ShapeFill> background;
  std::optional<PictureFill> backgroundPicture;
  std::optional<StyleReference> backgroundReference;
  std::vector<ShapeNode> shapes;
  std::optional<ColorMap> colorMapOverride;

  bool operator==(const SlideLayout&) const = default;
};

struct SlideMaster {
  std::string partPath;
  std::optional<std::string> name;
  std::optional<std::string> themePartPath;
  std::vector<std::string> layoutPartPaths;
  std::optional<ShapeFill> background;
  std::optional<PictureFill> backgroundPicture;
  std::optional<StyleReference> backgroundReference;
  std::vector<ShapeNode> shapes;
  TextStyleSet textStyles;
  ColorMap colorMap;

  bool operator==(const SlideMaster&) const = default;
};

}  // namespace velmora::pptx::model

template <>
struct velmora::json::record_traits<velmora::pptx::model::Slide> {
  using R = velmora::pptx::model::Slide;
  static constexpr std::string_view name = "Slide";
  static constexpr auto members = std::tuple{
      json::member("partPath", &R::partPath),
      json::member("name", &R::name),
      json::member("layoutPartPath", &R::layoutPartPath),
      json::member("showMasterShapes", &R::showMasterShapes),
      json::member("background", &R::background),
      json::member("backgroundPicture", &R::backgroundPicture).omit_absent().defaulted(),
      json::member("backgroundReference", &R::backgroundReference).omit_absent().defaulted(),
      json::member("shapes", &R::shapes),
      json::member("colorMapOverride", &R::colorMapOverride).omit_absent().defaulted(),
      json::member("notes", &R::notes).omit_empty().defaulted(),
      json::member("hidden", &R::hidden).omit_absent().defaulted(),
  };
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::SlideLayout> {
  using R = velmora::pptx::model::SlideLayout;
  static constexpr std::string_view name = "SlideLayout";
  static constexpr auto members = std::tuple{
      json::member("partPath", &R::partPath),
      json::member("name", &R::name),
      json::member("layoutType", &R::layoutType),
      json::member("masterPartPath", &R::masterPartPath),
      json::member("showMasterShapes", &R::showMasterShapes),
      json::member("background", &R::background),
      json::member("backgroundPicture", &R::backgroundPicture).omit_absent().defaulted(),
      json::member("backgroundReference", &R::backgroundReference).omit_absent().defaulted(),
      json::member("shapes", &R::shapes),
      json::member("colorMapOverride", &R::colorMapOverride).omit_absent().defaulted(),
  };
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::SlideMaster> {
  using R = velmora::pptx::model::SlideMaster;
  static constexpr std::string_view name = "SlideMaster";
  static constexpr auto members = std::tuple{
      json::member("partPath", &R::partPath),
      json::member("name", &R::name),
      json::member("themePartPath", &R::themePartPath),
      json::member("layoutPartPaths", &R::layoutPartPaths),
      json::member("background", &R::background),
      json::member("backgroundPicture", &R::backgroundPicture).omit_absent().defaulted(),
      json::member("backgroundReference", &R::backgroundReference).omit_absent().defaulted(),
      json::member("shapes", &R::shapes),
      json::member("textStyles", &R::textStyles),
      json::member("colorMap", &R::colorMap).omit_empty().defaulted(),
  };
};

// Slide lists are written and read as a sequence of slides.
template <>
struct velmora::json::codec<velmora::pptx::model::SlideList> {
  using List = velmora::pptx::model::SlideList;
  using Slides = std::vector<velmora::pptx::model::Slide>;
  static constexpr std::string_view expecting = list_codec<velmora::pptx::model::Slide>::expecting;
  template <class Sink>
  static void write(Sink& s, const List& v) {
    s.begin_array();
    for (const auto& e : v) codec<velmora::pptx::model::Slide>::write(s, e);
    s.end_array();
  }
  static bool read(Reader& r, List& out) {
    Slides slides;
    const bool ok = list_codec<velmora::pptx::model::Slide>::read(r, slides);
    out = List(std::move(slides));
    return ok;
  }
  template <class K>
    requires std::is_same_v<std::remove_const_t<K>, Content>
  static bool read(K& c, List& out, Error& err) {
    Slides slides;
    const bool ok = list_codec<velmora::pptx::model::Slide>::read(c, slides, err);
    out = List(std::move(slides));
    return ok;
  }
  static bool empty(const List& v) { return v.empty(); }
};
