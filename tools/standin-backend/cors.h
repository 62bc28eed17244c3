// Cross-origin access for the app's origin and the origins a test adds:
// preflights are answered, and every answer to an admitted origin names it.
#pragma once

#include <string>
#include <vector>

#include <httplib.h>

namespace standin {

inline constexpr const char* kAppOrigin = "morvane://localhost";

class CrossOrigin {
 public:
  // The app's origin is always admitted.
  explicit CrossOrigin(std::vector<std::string> extra_origins);

  // Answers an OPTIONS request; false for every other method.
  bool answer_preflight(const httplib::Request& request, httplib::Response& response) const;
  void add_allow_origin(const httplib::Request& request, httplib::Response& response) const;

 private:
  bool admitted(const httplib::Request& request) const;

  std::vector<std::string> origins_;
};

}  // namespace standin
