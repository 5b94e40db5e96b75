#pragma once
// The general pasteboard: what Copy put there last, as texts, pictures and addresses (one kind at a
// time; setting one kind replaces everything). The desktop's presenter mirrors it to the clipboard
// through the change notice ("items"); tests read it here.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/url.h"
#include "platform/ui/image.h"
#include "platform/ui/model_object.h"

namespace ui {

class Pasteboard : public ModelObject {
 public:
  static const std::shared_ptr<Pasteboard>& generalPasteboard();
  std::string className() const override { return "UIPasteboard"; }

  // The first text; none when the pasteboard holds no text.
  std::optional<std::string> string() const;
  void setString(const std::string& text) { setStrings({text}); }
  const std::vector<std::string>& strings() const { return strings_; }
  void setStrings(std::vector<std::string> strings);

  std::shared_ptr<Image> image() const { return images_.empty() ? nullptr : images_.front(); }
  void setImage(const std::shared_ptr<Image>& image);
  const std::vector<std::shared_ptr<Image>>& images() const { return images_; }

  std::optional<base::URL> URL() const;
  void setURL(const base::URL& url) { setURLs({url}); }
  const std::vector<base::URL>& URLs() const { return URLs_; }
  void setURLs(std::vector<base::URL> urls);

  // Grows by one with every change of the contents.
  std::int64_t changeCount() const { return changeCount_; }
  // Empties it (tests begin with an empty one).
  void clear();

 private:
  void changed();
  std::vector<std::string> strings_;
  std::vector<std::shared_ptr<Image>> images_;
  std::vector<base::URL> URLs_;
  std::int64_t changeCount_ = 0;
};

}  // namespace ui
