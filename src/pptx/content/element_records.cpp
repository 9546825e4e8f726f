#include <bit>
#include <cstring>
#include <new>

#include "pptx/content/slide_content.hpp"

namespace velmora::pptx::content {

static_assert(sizeof(ElementPath) == 16);
static_assert(sizeof(ElementName) == 8);
static_assert(sizeof(UnrepresentedElement) == 40);
static_assert(std::endian::native == std::endian::little, "the in-place name keeps its mark in the lowest byte");

// ---- ElementPath -------------------------------------------------------------

namespace {

std::uint32_t* heap_positions(const std::uint32_t* slots) {
  std::uint32_t* p;
  std::memcpy(&p, slots + 1, sizeof p);
  return p;
}

}  // namespace

ElementPath::ElementPath(std::span<const std::uint32_t> positions)
    : size_(static_cast<std::uint32_t>(positions.size())) {
  if (positions.size() <= kInPlace) {
    std::ranges::copy(positions, slots_);
    return;
  }
  auto* p = new std::uint32_t[positions.size()];
  std::ranges::copy(positions, p);
  std::memcpy(slots_ + 1, &p, sizeof p);
}

ElementPath::ElementPath(ElementPath&& other) noexcept : size_(std::exchange(other.size_, 0)) {
  std::memcpy(slots_, other.slots_, sizeof slots_);
}

ElementPath& ElementPath::operator=(const ElementPath& other) {
  if (this != &other) *this = ElementPath(other);
  return *this;
}

ElementPath& ElementPath::operator=(ElementPath&& other) noexcept {
  if (this != &other) {
    this->~ElementPath();
    size_ = std::exchange(other.size_, 0);
    std::memcpy(slots_, other.slots_, sizeof slots_);
  }
  return *this;
}

ElementPath::~ElementPath() {
  if (size_ > kInPlace) delete[] heap_positions(slots_);
}

const std::uint32_t* ElementPath::data() const noexcept { return size_ > kInPlace ? heap_positions(slots_) : slots_; }

// ---- ElementName -------------------------------------------------------------

ElementName::ElementName(std::string_view name) {
  if (name.size() <= 6) {
    word_ = 1 | (static_cast<std::uint64_t>(name.size()) << 8);
    std::memcpy(reinterpret_cast<char*>(&word_) + 2, name.data(), name.size());
    return;
  }
  const auto n = static_cast<std::uint32_t>(name.size());
  char* block = static_cast<char*>(::operator new(sizeof n + name.size()));
  std::memcpy(block, &n, sizeof n);
  std::memcpy(block + sizeof n, name.data(), name.size());
  word_ = reinterpret_cast<std::uintptr_t>(block);
}

ElementName& ElementName::operator=(const ElementName& other) {
  if (this != &other) *this = ElementName(other);
  return *this;
}

ElementName& ElementName::operator=(ElementName&& other) noexcept {
  if (this != &other) {
    this->~ElementName();
    word_ = std::exchange(other.word_, kEmpty);
  }
  return *this;
}

ElementName::~ElementName() {
  if (!in_place()) ::operator delete(reinterpret_cast<char*>(word_));
}

std::string_view ElementName::view() const noexcept {
  if (in_place()) return {reinterpret_cast<const char*>(&word_) + 2, static_cast<std::size_t>((word_ >> 8) & 0xFF)};
  const char* block = reinterpret_cast<const char*>(word_);
  std::uint32_t n;
  std::memcpy(&n, block, sizeof n);
  return {block + sizeof n, n};
}

// ---- UnrepresentedElement ------------------------------------------------------

UnrepresentedElement::UnrepresentedElement(const UnrepresentedElement& other)
    : path(other.path),
      element(other.element),
      precedingShapes(other.precedingShapes),
      details_(other.details_ ? std::make_unique<ElementDetails>(*other.details_) : nullptr) {}

UnrepresentedElement& UnrepresentedElement::operator=(const UnrepresentedElement& other) {
  if (this != &other) *this = UnrepresentedElement(other);
  return *this;
}

void UnrepresentedElement::set_details(ElementDetails details) {
  if (!details.name && !details.description && !details.hidden && details.relationshipIds.empty()) {
    details_.reset();
    return;
  }
  details_ = std::make_unique<ElementDetails>(std::move(details));
}

const ElementDetails& UnrepresentedElement::details() const {
  static const ElementDetails kNone;
  return details_ ? *details_ : kNone;
}

}  // namespace velmora::pptx::content
