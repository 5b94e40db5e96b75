/*
 * Keeps one shared pasteboard, made on first request after a main-thread check, holding texts,
 * images or URLs, one kind at a time. Each setter empties all kinds through clear() before
 * storing, and changed() bumps the count and posts "items".
 */
#include "platform/ui/pasteboard.h"

#include "platform/dispatch/run_loop.h"

namespace ui {

const std::shared_ptr<Pasteboard>& Pasteboard::generalPasteboard() {
  dispatch::checkMainThread("the pasteboard");
  static const auto pasteboard = std::make_shared<Pasteboard>();
  return pasteboard;
}

std::optional<std::string> Pasteboard::string() const {
  if (strings_.empty()) return std::nullopt;
  return strings_.front();
}

std::optional<base::URL> Pasteboard::URL() const {
  if (URLs_.empty()) return std::nullopt;
  return URLs_.front();
}

void Pasteboard::setStrings(std::vector<std::string> strings) {
  // If something was held, clear() has already counted a change, so replacing non-empty contents
  // raises changeCount by two.
  clear();
  strings_ = std::move(strings);
  changed();
}

void Pasteboard::setImage(const std::shared_ptr<Image>& image) {
  clear();
  if (image) images_.push_back(image);
  changed();
}

void Pasteboard::setURLs(std::vector<base::URL> urls) {
  clear();
  URLs_ = std::move(urls);
  changed();
}

void Pasteboard::clear() {
  if (strings_.empty() && images_.empty() && URLs_.empty()) return;
  strings_.clear();
  images_.clear();
  URLs_.clear();
  changed();
}

void Pasteboard::changed() {
  ++changeCount_;
  didChange("items");
}

}  // namespace ui
