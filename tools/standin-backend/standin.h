// What every endpoint group of the stand-in may use, and how a group joins.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <httplib.h>

#include "record.h"
#include "scenario.h"

namespace standin {

struct Standin {
  Scenario scenario;
  Recorder& recorder;
  // The environment the stand-in was started with.
  std::map<std::string, std::string> environment;
  int port = 0;
};

// One file per group of endpoints: it registers its routes and names the
// top-level scenario keys it reads (from `scenario.extra`).
struct EndpointGroup {
  std::set<std::string> scenario_keys;
  void (*add_routes)(httplib::Server& server, const Standin& standin);
};

inline void answer_json(httplib::Response& response, const std::pair<int, Json>& answer) {
  response.status = answer.first;
  response.set_content(answer.second.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

// The groups, in the order they are added.
std::vector<EndpointGroup> endpoint_groups();

}  // namespace standin
