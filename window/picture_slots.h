// The table a backend keeps its pictures in, each named by the PlatformPicture it hands
// the viewer. The keys panel and F2 make a new picture for every frame shown and drop
// the last one, so a slot let go is the next one filled: the table never has more slots
// than the most pictures alive at once, however long the program runs.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "window/platform.h"

namespace sf {

template <class Item>
class PictureSlots {
 public:
  // Keeps `item` in a free slot, or a new one when none is free, and names it.
  PlatformPicture Add(Item item) {
    if (!free_.empty()) {
      const PlatformPicture picture = free_.back();
      free_.pop_back();
      slots_[picture] = std::move(item);
      return picture;
    }
    slots_.push_back(std::move(item));
    return static_cast<PlatformPicture>(slots_.size() - 1);
  }

  // The item `picture` names, or null if it names none.
  Item* Find(PlatformPicture picture) {
    return picture < slots_.size() && slots_[picture] ? &*slots_[picture] : nullptr;
  }
  // The same, for a picture that must be there: throws std::out_of_range if not.
  Item& At(PlatformPicture picture) {
    Item* item = Find(picture);
    if (item == nullptr) throw std::out_of_range("no picture " + std::to_string(picture));
    return *item;
  }

  // Takes the item out, for the backend to free what it holds, and frees its slot;
  // nothing for a picture already removed, so that a slot is never free twice over
  // and handed out to two pictures.
  std::optional<Item> Remove(PlatformPicture picture) {
    if (Find(picture) == nullptr) return std::nullopt;
    std::optional<Item> item = std::exchange(slots_[picture], std::nullopt);
    free_.push_back(picture);
    return item;
  }

  // Calls `call` with each item still kept: what is left to free at the end.
  template <class Call>
  void ForEach(Call call) {
    for (std::optional<Item>& slot : slots_) {
      if (slot) call(*slot);
    }
  }

  std::size_t slots() const { return slots_.size(); }  // in use or free
  std::size_t in_use() const { return slots_.size() - free_.size(); }

 private:
  std::vector<std::optional<Item>> slots_;
  std::vector<PlatformPicture> free_;
};

}  // namespace sf
