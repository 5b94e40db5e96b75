#pragma once
// Mail. The desktop has no mail account of the program's own: mail can be sent when the desktop has a
// handler for "mailto:" addresses. Tests put in their own answer.
#include <functional>

namespace ui {

class MailComposeViewController {
 public:
  using Probe = std::function<bool()>;

  static bool canSendMail();
  // Replaces how the answer is found; none goes back to asking the desktop.
  static void setCanSendMailProbe(Probe probe);
};

}  // namespace ui
