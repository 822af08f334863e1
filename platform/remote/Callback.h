#pragma once
// The callback a server method takes to talk back to its caller while it runs: the server calls
// Execute with a JSON value and waits for the JSON answer. The caller owns the callback and keeps
// it alive for the whole call.
#include <nlohmann/json.hpp>

namespace remote {

class Callback {
 public:
  virtual ~Callback() = default;
  virtual nlohmann::ordered_json Execute(const nlohmann::ordered_json &Arg) = 0;
};

}  // namespace remote

using TDBXCallback = remote::Callback;
