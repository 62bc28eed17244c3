// How an endpoint group answers a list the scenario may spoil: its value
// under its key whatever its type, a failing status, or a raw body.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "standin.h"

namespace standin {

void answer_detail(httplib::Response& response, int status, const std::string& detail);

struct ListAnswer {
  int status = 200;
  std::optional<std::string> raw_body;

  // `status` and `raw_body` of the group's scenario object.
  static ListAnswer read(const Json& given);
  void send(httplib::Response& response, const std::string& key, const Json& value) const;
};

// The group's scenario object, checked: only `keys`, and `raw_body` a text.
// Anything else ends the stand-in as a bad scenario.
Json checked_group(const Json& given, const std::string& group, const std::set<std::string>& keys);

}  // namespace standin
