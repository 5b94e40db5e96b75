#pragma once
// Two columns side by side: a primary one (a sidebar) and a secondary one. In a regular width both
// can be shown, the primary beside the secondary or laid over it, or the secondary alone; in a compact
// width (a narrow window) the split view collapses to one column, the delegate choosing which. While
// the primary column is not shown, the secondary column's navigation bar carries the display-mode
// button that brings it back, as the platform's sidebar button does.
#include <memory>
#include <string>

#include "platform/ui/bar_button_item.h"
#include "platform/ui/view_controller.h"

namespace ui {

class SplitViewController;

enum class SplitViewControllerStyle { Unspecified, DoubleColumn };
enum class SplitViewControllerColumn { Primary, Secondary };
enum class SplitViewControllerDisplayMode { Automatic, SecondaryOnly, OneBesideSecondary, OneOverSecondary };
enum class SplitViewControllerBackgroundStyle { None, Sidebar };

class SplitViewControllerDelegate {
 public:
  virtual ~SplitViewControllerDelegate() = default;
  // The column shown when the split view collapses; the proposal is the column last shown.
  virtual SplitViewControllerColumn splitViewControllerTopColumnForCollapsingToProposedTopColumn(
      SplitViewController&, SplitViewControllerColumn proposed) {
    return proposed;
  }
  virtual void splitViewControllerWillChangeToDisplayMode(SplitViewController&, SplitViewControllerDisplayMode) {}
};

class SplitViewController : public ViewController {
 public:
  static constexpr double kDefaultPrimaryColumnWidth = 320;

  static std::shared_ptr<SplitViewController> initWithStyle(SplitViewControllerStyle style);
  explicit SplitViewController(SplitViewControllerStyle style);
  ~SplitViewController() override;
  std::string className() const override { return "UISplitViewController"; }

  SplitViewControllerStyle style() const { return style_; }
  std::shared_ptr<ViewController> viewControllerForColumn(SplitViewControllerColumn column) const;
  // Replaces the column's controller (none empties it).
  void setViewControllerForColumn(const std::shared_ptr<ViewController>& controller, SplitViewControllerColumn column);

  std::shared_ptr<SplitViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<SplitViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  SplitViewControllerBackgroundStyle primaryBackgroundStyle() const { return backgroundStyle_; }
  void setPrimaryBackgroundStyle(SplitViewControllerBackgroundStyle style) {
    setProperty(backgroundStyle_, style, "primaryBackgroundStyle");
  }
  double preferredPrimaryColumnWidth() const { return primaryWidth_; }
  void setPreferredPrimaryColumnWidth(double width);
  // The mode the expanded split view takes when nothing asks for another (Automatic: beside).
  SplitViewControllerDisplayMode preferredDisplayMode() const { return preferredMode_; }
  void setPreferredDisplayMode(SplitViewControllerDisplayMode mode);
  // How the columns are shown while expanded; never Automatic.
  SplitViewControllerDisplayMode displayMode() const { return displayMode_; }

  // One column only, in a compact width.
  bool isCollapsed() const { return collapsed_; }
  // While collapsed, the column shown.
  SplitViewControllerColumn topColumn() const { return topColumn_; }
  // Whether the column's view is on screen now.
  bool isColumnShown(SplitViewControllerColumn column) const;

  // Brings the column into view: collapsed, it becomes the one shown; expanded, a hidden primary
  // column comes beside the secondary (over it when the preferred mode says so), and showing the
  // secondary column takes an overlaid primary column away.
  void showColumn(SplitViewControllerColumn column);
  void hideColumn(SplitViewControllerColumn column);

  // Shows the primary column when it is not shown, else hides it (expanded) or shows the secondary
  // (collapsed). The split view offers it in the secondary column while the primary is not shown.
  const std::shared_ptr<BarButtonItem>& displayModeButtonItem();

  void loadView() override;
  void traitCollectionDidChange(const std::optional<TraitCollection>& previous) override;

 private:
  class ContainerView;
  std::shared_ptr<ViewController>& slot(SplitViewControllerColumn column) {
    return column == SplitViewControllerColumn::Primary ? primary_ : secondary_;
  }
  SplitViewControllerDisplayMode resolvedPreferredMode() const;
  void setDisplayMode(SplitViewControllerDisplayMode mode);
  void updateCollapsed();
  // Puts the shown columns' views into the container and takes the others out, then lays them out.
  void updateShownColumns();
  void layoutColumns();
  void updateDisplayModeButton();

  SplitViewControllerStyle style_;
  std::shared_ptr<ViewController> primary_, secondary_;
  std::weak_ptr<SplitViewControllerDelegate> delegate_;
  SplitViewControllerBackgroundStyle backgroundStyle_ = SplitViewControllerBackgroundStyle::None;
  double primaryWidth_ = kDefaultPrimaryColumnWidth;
  SplitViewControllerDisplayMode preferredMode_ = SplitViewControllerDisplayMode::Automatic;
  SplitViewControllerDisplayMode displayMode_ = SplitViewControllerDisplayMode::OneBesideSecondary;
  bool collapsed_ = false;
  SplitViewControllerColumn topColumn_ = SplitViewControllerColumn::Secondary;
  SplitViewControllerColumn lastShown_ = SplitViewControllerColumn::Secondary;
  std::shared_ptr<BarButtonItem> displayModeButtonItem_;
  // The navigation item the display-mode button was put into.
  std::weak_ptr<NavigationItem> buttonHolder_;
};

}  // namespace ui
