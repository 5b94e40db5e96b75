#pragma once
// Notification observers that live exactly as long as the object that registered them: when the
// owner is destroyed its observers leave the default notification centre, so a handler never runs
// for an owner that is gone. Screens register this way and never remove their observers by hand.
#include <string>
#include <vector>

#include "platform/base/notification_center.h"
#include "platform/base/object.h"

// Observes `name` from any sender; the handler runs synchronously on the posting thread.
base::ObserverToken addDeallocRemovalObserverForName(const base::Object& owner, std::string name,
                                                     base::NotificationCenter::Handler handler);
void removeDeallocRemovalObserver(const base::Object& owner, const base::ObserverToken& token);
// The owner's observers, in registration order.
std::vector<base::ObserverToken> wpj_deallocRemovalObservers(const base::Object& owner);
