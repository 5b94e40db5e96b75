#pragma once
#include <string>

// The identity under which sync matches a record across devices.
class WPJEnsembleGlobalIdentifier {
 public:
  virtual ~WPJEnsembleGlobalIdentifier() = default;
  virtual std::string globalIdentifier() const = 0;
};
