/*
 * Compares the request's Origin header with a fixed list by exact text, so scheme, host and port
 * must all match. Preflight answers and ordinary answers rest on that one test, but
 * answer_preflight does not name the origin: a browser accepts a preflight only if
 * add_allow_origin is applied to it too.
 */
#include "cors.h"

#include <algorithm>

namespace standin {

CrossOrigin::CrossOrigin(std::vector<std::string> extra_origins) : origins_(std::move(extra_origins)) {
  origins_.push_back(kAppOrigin);
  origins_.push_back(kDevelopmentOrigin);
}

bool CrossOrigin::admitted(const httplib::Request& request) const {
  const std::string origin = request.get_header_value("Origin");
  return !origin.empty() && std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
}

bool CrossOrigin::answer_preflight(const httplib::Request& request, httplib::Response& response) const {
  if (request.method != "OPTIONS") return false;
  if (admitted(request)) {
    response.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
    const std::string headers = request.get_header_value("Access-Control-Request-Headers");
    if (!headers.empty()) response.set_header("Access-Control-Allow-Headers", headers);
    response.set_header("Access-Control-Max-Age", "600");
  }
  // A refused origin gets 204 as well, only without the permissions.
  response.status = 204;
  return true;
}

void CrossOrigin::add_allow_origin(const httplib::Request& request, httplib::Response& response) const {
  if (!admitted(request)) return;
  response.set_header("Access-Control-Allow-Origin", request.get_header_value("Origin"));
  // Keeps a cache from reusing one origin's answer for another.
  response.set_header("Vary", "Origin");
}

}  // namespace standin
