// The ordered values of one packet. Owns them; the first dozen live inside the list
// itself, so that a message as a tracker sends it (up to eleven arguments) or a bundle
// of a dozen elements needs no storage of its own. Neither copied nor moved: a packet
// keeps it in place. One thread at a time, as its packet.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace mesarion::osc {

class OSCPacket;

// One value of a message or a bundle. The seven kinds stay distinct: an int32 is
// never widened to an int64, nor a float to a double. std::monostate is the empty
// value; a null packet pointer counts as empty too.
using Value =
    std::variant<std::monostate, std::int32_t, std::int64_t, float, double, std::string, std::shared_ptr<OSCPacket>>;

class ValueList {
 public:
  static constexpr std::size_t kInlineCapacity = 12;

  ValueList() noexcept : data_(inlineData()) {}
  ~ValueList() {
    destroyAll();
    if (data_ != inlineData()) {
      ::operator delete(data_);
    }
  }
  ValueList(const ValueList&) = delete;
  ValueList& operator=(const ValueList&) = delete;

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const Value* data() const noexcept { return data_; }
  const Value* begin() const noexcept { return data_; }
  const Value* end() const noexcept { return data_ + size_; }
  const Value& operator[](std::size_t index) const noexcept { return data_[index]; }

  void reserve(std::size_t capacity) {
    if (capacity > capacity_) {
      moveTo(capacity);
    }
  }

  template <class Kind, class... Args>
  Value& emplace_back(std::in_place_type_t<Kind> kind, Args&&... args) {
    if (size_ == capacity_) {
      moveTo(2 * capacity_);
    }
    Value* added = std::construct_at(data_ + size_, kind, std::forward<Args>(args)...);
    ++size_;
    return *added;
  }
  void push_back(Value value) {
    if (size_ == capacity_) {
      moveTo(2 * capacity_);
    }
    std::construct_at(data_ + size_, std::move(value));
    ++size_;
  }

  // Appends up to `room` values through a cursor of its own, into room reserved up
  // front, and writes the list's size once, when it goes (on an exception too). The
  // decoder's loop can then keep the cursor in a register: every value's kind is
  // stored as a byte, which the compiler must otherwise assume may have changed the
  // list's own size.
  class Filler {
   public:
    Filler(ValueList& list, std::size_t room) : list_(list) {
      list.reserve(list.size_ + room);
      cursor_ = list.data_ + list.size_;
      limit_ = cursor_ + room;
    }
    ~Filler() { list_.size_ = static_cast<std::size_t>(cursor_ - list_.data_); }
    Filler(const Filler&) = delete;
    Filler& operator=(const Filler&) = delete;

    // One more value, past the room the filler was made with is a logic error.
    template <class Kind, class... Args>
    Value& emplace(std::in_place_type_t<Kind> kind, Args&&... args) {
      if (cursor_ == limit_) [[unlikely]] {
        throw std::logic_error("ValueList::Filler: more values than the room reserved");
      }
      Value* added = std::construct_at(cursor_, kind, std::forward<Args>(args)...);
      ++cursor_;
      return *added;
    }

   private:
    ValueList& list_;
    Value* cursor_;
    Value* limit_;
  };

 private:
  Value* inlineData() noexcept { return std::launder(reinterpret_cast<Value*>(inline_.data())); }

  // Only texts and packets own anything, and they are the last two kinds: numbers and
  // empty values end without a call through the variant's destructor, which would
  // dispatch on the kind of each. The end is read once: a destructor the loop calls
  // could, for all the compiler knows, change the list's own fields.
  static constexpr std::size_t kFirstOwningKind = 5;
  static_assert(std::is_same_v<std::variant_alternative_t<kFirstOwningKind, Value>, std::string> &&
                std::is_same_v<std::variant_alternative_t<kFirstOwningKind + 1, Value>, std::shared_ptr<OSCPacket>> &&
                std::variant_size_v<Value> == kFirstOwningKind + 2);
  void destroyAll() noexcept {
    Value* const end = data_ + size_;
    for (Value* value = data_; value != end; ++value) {
      if (value->index() >= kFirstOwningKind) {  // a valueless one too, which is harmless
        std::destroy_at(value);
      }
    }
  }

  // Moves the values to new storage with room for `capacity` of them.
  void moveTo(std::size_t capacity) {
    auto* moved = static_cast<Value*>(::operator new(capacity * sizeof(Value)));
    std::uninitialized_move(data_, data_ + size_, moved);
    destroyAll();
    if (data_ != inlineData()) {
      ::operator delete(data_);
    }
    data_ = moved;
    capacity_ = capacity;
  }

  alignas(Value) std::array<std::byte, kInlineCapacity * sizeof(Value)> inline_;
  Value* data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = kInlineCapacity;
};

}  // namespace mesarion::osc
