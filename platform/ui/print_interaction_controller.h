#pragma once
// A print request: what to print (a view's content, through its print formatter), where it was asked
// from (a bar item, or a rectangle of a view), and how it ended. The desktop's presenter sees the
// request through the change notice, runs it through the web engine's print operation (the desktop's
// print dialog) and reports the outcome with finish, which runs the completion once.
#include <functional>
#include <memory>
#include <optional>

#include "platform/base/error.h"
#include "platform/ui/geometry.h"
#include "platform/ui/model_object.h"

namespace ui {

class BarButtonItem;
class View;

// Prints what a view shows; the presenter knows how to print the views that can be printed (pages).
class ViewPrintFormatter {
 public:
  explicit ViewPrintFormatter(const std::shared_ptr<View>& view) : view_(view) {}
  std::shared_ptr<View> view() const { return view_.lock(); }

 private:
  std::weak_ptr<View> view_;
};

class PrintInteractionController : public ModelObject {
 public:
  // Whether the job was printed, and the error of a failed one.
  using CompletionHandler =
      std::function<void(PrintInteractionController&, bool completed, const std::optional<base::Error>& error)>;

  static std::shared_ptr<PrintInteractionController> sharedPrintController();
  // The desktop can print by default: its print dialog also prints to a file. A desktop without a
  // print dialog (and a test) says otherwise.
  static bool isPrintingAvailable();
  static void setPrintingAvailable(bool available);
  PrintInteractionController() = default;
  std::string className() const override { return "UIPrintInteractionController"; }

  const std::shared_ptr<ViewPrintFormatter>& printFormatter() const { return printFormatter_; }
  void setPrintFormatter(std::shared_ptr<ViewPrintFormatter> formatter) { printFormatter_ = std::move(formatter); }

  // Asks for the job, anchored to the item or the rectangle. False, with no completion ever, while
  // another request is under way or when nothing is set to print.
  bool presentFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated, CompletionHandler completion);
  bool presentFromRectInView(Rect rect, const std::shared_ptr<View>& view, bool animated, CompletionHandler completion);
  bool isPresented() const { return presented_; }
  std::shared_ptr<BarButtonItem> barButtonItem() const { return barButtonItem_.lock(); }
  std::shared_ptr<View> sourceView() const { return sourceView_.lock(); }
  Rect sourceRect() const { return sourceRect_; }

  // The presenter's report: printed, cancelled (not completed, no error) or failed with the error.
  // Nothing when no request is under way.
  void finish(bool completed, std::optional<base::Error> error = std::nullopt);
  // Withdraws the request: it ends as cancelled.
  void dismissAnimated(bool animated) { finish(false); }

 private:
  bool canBegin() const;
  void begin(CompletionHandler completion);

  std::shared_ptr<ViewPrintFormatter> printFormatter_;
  bool presented_ = false;
  std::weak_ptr<BarButtonItem> barButtonItem_;
  std::weak_ptr<View> sourceView_;
  Rect sourceRect_;
  CompletionHandler completion_;
};

}  // namespace ui
