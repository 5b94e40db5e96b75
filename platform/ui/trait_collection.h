#pragma once
// The environment a view or controller is shown in: light or dark, narrow or wide, the reader's text
// size and the screen's scale. On the desktop the program is a pad whose width class follows its window.
namespace ui {

enum class UserInterfaceStyle { Unspecified = 0, Light = 1, Dark = 2 };
enum class UserInterfaceSizeClass { Unspecified = 0, Compact = 1, Regular = 2 };
enum class UserInterfaceIdiom { Unspecified = -1, Phone = 0, Pad = 1 };
// The reader's preferred text size, smallest to largest; Large is the platform's default.
enum class ContentSizeCategory { ExtraSmall, Small, Medium, Large, ExtraLarge, ExtraExtraLarge, ExtraExtraExtraLarge };

struct TraitCollection {
  UserInterfaceStyle userInterfaceStyle = UserInterfaceStyle::Light;
  UserInterfaceSizeClass horizontalSizeClass = UserInterfaceSizeClass::Regular;
  UserInterfaceSizeClass verticalSizeClass = UserInterfaceSizeClass::Regular;
  ContentSizeCategory preferredContentSizeCategory = ContentSizeCategory::Large;
  UserInterfaceIdiom userInterfaceIdiom = UserInterfaceIdiom::Pad;
  double displayScale = 1;

  // A window narrower than this is compact (the layout of a phone held upright); lower than the
  // second limit, vertically compact.
  static constexpr double kCompactWidthLimit = 600;
  static constexpr double kCompactHeightLimit = 400;
  static UserInterfaceSizeClass horizontalSizeClassForWidth(double width) {
    return width < kCompactWidthLimit ? UserInterfaceSizeClass::Compact : UserInterfaceSizeClass::Regular;
  }
  static UserInterfaceSizeClass verticalSizeClassForHeight(double height) {
    return height < kCompactHeightLimit ? UserInterfaceSizeClass::Compact : UserInterfaceSizeClass::Regular;
  }

  // The same traits with the style replaced, unless `style` is Unspecified.
  TraitCollection withStyle(UserInterfaceStyle style) const {
    TraitCollection t = *this;
    if (style != UserInterfaceStyle::Unspecified) t.userInterfaceStyle = style;
    return t;
  }
  bool hasDifferentColorAppearanceComparedTo(const TraitCollection& other) const {
    return userInterfaceStyle != other.userInterfaceStyle;
  }

  friend bool operator==(const TraitCollection&, const TraitCollection&) = default;
};

}  // namespace ui
