/*
 * Thin wrappers over base::ScopedObservations. Registration passes a null sender, so the handler
 * hears the name from every poster; removal and listing go straight through to the same set.
 */
#include "toolkit/model/dealloc_removal_observers.h"

base::ObserverToken addDeallocRemovalObserverForName(base::ScopedObservations& observers, std::string name,
                                                     base::NotificationCenter::Handler handler) {
  return observers.add(std::move(name), nullptr, std::move(handler));
}

void removeDeallocRemovalObserver(base::ScopedObservations& observers, const base::ObserverToken& token) {
  observers.remove(token);
}

std::vector<base::ObserverToken> wpj_deallocRemovalObservers(const base::ScopedObservations& observers) {
  return observers.tokens();
}
