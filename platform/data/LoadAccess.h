#pragma once
// What filling a client dataset from a statement needs of it beyond its public face: a closed
// dataset is opened for the rows to load into, and a load that does not finish closes it again.
// Internal to the data layer (Provider::Fill); it holds the dataset by reference for one fill.

#include "platform/data/ClientDataSet.h"

namespace data::detail {

class LoadAccess {
 public:
  explicit LoadAccess(ClientDataSet &ds) : ds_(ds), wasActive_(ds.Active()) {}
  ~LoadAccess();  // a load that did not finish: a dataset that was closed is closed again
  LoadAccess(const LoadAccess &) = delete;
  LoadAccess &operator=(const LoadAccess &) = delete;

  // Appends the executed statement's rows, opening the dataset first when it was closed.
  void Load(Statement &st);
  void Finish() { finished_ = true; }

 private:
  ClientDataSet &ds_;
  const bool wasActive_;
  bool finished_ = false;
};

}  // namespace data::detail
