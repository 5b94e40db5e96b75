#pragma once
// How a presented controller is shown (the platform's values).
namespace ui {

enum class ModalPresentationStyle {
  FullScreen = 0,
  PageSheet = 1,
  FormSheet = 2,
  CurrentContext = 3,
  Custom = 4,
  OverFullScreen = 5,
  OverCurrentContext = 6,
  Popover = 7,
  None = -1,
  Automatic = -2,
};

// How a presented controller comes and goes (the platform's values).
enum class ModalTransitionStyle {
  CoverVertical = 0,
  FlipHorizontal = 1,
  CrossDissolve = 2,
  PartialCurl = 3,
};

// Sides of a popover's arrow, as a set of bits; Unknown when no arrow shows.
enum PopoverArrowDirection : unsigned {
  PopoverArrowDirectionUp = 1u << 0,
  PopoverArrowDirectionDown = 1u << 1,
  PopoverArrowDirectionLeft = 1u << 2,
  PopoverArrowDirectionRight = 1u << 3,
  PopoverArrowDirectionAny = 0xFu,
  PopoverArrowDirectionUnknown = ~0u,
};

}  // namespace ui
