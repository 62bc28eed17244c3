// Cross-origin access for the app's origin, the development server's and
// the origins a test adds:
// preflights are answered, and every answer to an admitted origin names it.
#pragma once

#include <string>
#include <vector>

#include <httplib.h>

namespace standin {

inline constexpr const char* kAppOrigin = "morvane://localhost";
// Where the development build loads the interface from.
inline constexpr const char* kDevelopmentOrigin = "http://127.0.0.1:1420";

class CrossOrigin {
 public:
  // The app's and the development server's origins are always admitted.
  explicit CrossOrigin(std::vector<std::string> extra_origins);

  // Answers an OPTIONS request; false for every other method.
  bool answer_preflight(const httplib::Request& request, httplib::Response& response) const;
  void add_allow_origin(const httplib::Request& request, httplib::Response& response) const;

 private:
  bool admitted(const httplib::Request& request) const;

  std::vector<std::string> origins_;
};

}  // namespace standin
