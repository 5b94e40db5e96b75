/*
 * Answers whether mail can be sent: an installed probe decides when one is set, otherwise the
 * desktop is asked for its default "mailto" handler.
 */
#include "platform/ui/mail_compose.h"

#include <gio/gio.h>

#include "platform/dispatch/run_loop.h"

namespace ui {

namespace {

MailComposeViewController::Probe& probe() {
  static MailComposeViewController::Probe installed;
  return installed;
}

bool desktopHasMailHandler() {
  GAppInfo* handler = g_app_info_get_default_for_uri_scheme("mailto");
  if (!handler) return false;
  // Only the handler's presence matters, so its reference is dropped at once.
  g_object_unref(handler);
  return true;
}

}  // namespace

bool MailComposeViewController::canSendMail() {
  dispatch::checkMainThread("mail");
  return probe() ? probe()() : desktopHasMailHandler();
}

void MailComposeViewController::setCanSendMailProbe(Probe replacement) {
  dispatch::checkMainThread("mail");
  probe() = std::move(replacement);
}

}  // namespace ui
