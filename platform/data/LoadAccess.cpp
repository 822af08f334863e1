#include "platform/data/LoadAccess.h"

namespace data::detail {

LoadAccess::~LoadAccess() {
  if (finished_ || wasActive_) return;
  try {
    ds_.state_ = DataSetState::Browse;  // Close undoes a half-made open only from an open state
    ds_.Close();
  } catch (...) {
    // leaving by an exception already: that one is what the caller hears about
  }
}

void LoadAccess::Load(Statement &st) {
  if (!wasActive_) ds_.state_ = DataSetState::Browse;  // loading needs an open dataset
  ds_.LoadFromStatement(st);
}

}  // namespace data::detail
