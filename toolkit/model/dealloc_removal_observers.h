#pragma once
// Notification observers that live exactly as long as their owner: the owner keeps a
// base::ScopedObservations as its last member and registers through it, so its observers leave the
// default notification centre before any other member of the owner goes, and a handler never runs
// for an owner that is gone or going. Screens register this way and never remove observers by hand.
#include <string>
#include <vector>

#include "platform/base/scoped_observations.h"

// Observes `name` from any sender; the handler runs synchronously on the posting thread.
base::ObserverToken addDeallocRemovalObserverForName(base::ScopedObservations& observers, std::string name,
                                                     base::NotificationCenter::Handler handler);
void removeDeallocRemovalObserver(base::ScopedObservations& observers, const base::ObserverToken& token);
// The owner's observers, in registration order.
std::vector<base::ObserverToken> wpj_deallocRemovalObservers(const base::ScopedObservations& observers);
