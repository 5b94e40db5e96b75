#pragma once
// A document picker's delegate that writes down what it is told.
#include <vector>

#include "platform/base/url.h"
#include "platform/ui/document_picker_view_controller.h"

namespace testing_support {

struct PickLog : ui::DocumentPickerDelegate {
  std::vector<base::URL> picked;
  int cancelled = 0;
  void documentPickerDidPickDocumentAtURL(ui::DocumentPickerViewController&, const base::URL& url) override {
    picked.push_back(url);
  }
  void documentPickerWasCancelled(ui::DocumentPickerViewController&) override { ++cancelled; }
};

}  // namespace testing_support
