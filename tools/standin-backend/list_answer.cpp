/*
 * Checks a group's scenario object and answers its list from it. checked_group must run first,
 * because read converts the status and raw body without looking at their types and would throw on
 * a wrong one.
 */
#include "list_answer.h"

namespace standin {

void answer_detail(httplib::Response& response, int status, const std::string& detail) {
  answer_json(response, {status, {{"detail", detail}}});
}

ListAnswer ListAnswer::read(const Json& given) {
  ListAnswer answer;
  answer.status = given.value("status", 200);
  if (given.contains("raw_body")) answer.raw_body = given.at("raw_body").get<std::string>();
  return answer;
}

// A raw body goes out untouched with the planned status, even 200, and is labelled as JSON though
// it need not parse. Otherwise any status but 200 hides the value behind an error detail.
void ListAnswer::send(httplib::Response& response, const std::string& key, const Json& value) const {
  if (raw_body) {
    response.status = status;
    response.set_content(*raw_body, "application/json");
  } else if (status != 200) {
    answer_detail(response, status, "Falha ao listar " + key + ".");
  } else {
    answer_json(response, {200, {{key, value}}});
  }
}

Json checked_group(const Json& given, const std::string& group, const std::set<std::string>& keys) {
  if (!given.is_object()) exit_with_scenario_error(group + " must be an object");
  for (const auto& [key, value] : given.items()) {
    if (!keys.contains(key)) exit_with_scenario_error("unknown key `" + key + "` in " + group);
  }
  if (given.contains("raw_body") && !given.at("raw_body").is_string()) {
    exit_with_scenario_error(group + ".raw_body must be a text");
  }
  if (given.contains("status") && !given.at("status").is_number_integer()) exit_with_scenario_error(group + ".status must be an integer");
  return given;
}

}  // namespace standin
