/*
 * Asks a launched backend for /health and compares the answer with the launch spec.
 * perform_runtime_handshake decides whether a check is due; query_health fetches and parses the
 * answer, then checks the runtime contract and after it the code package contract. The first
 * failure ends the sequence, is logged, and costs the child its life. The field readers turn a
 * missing or mistyped field into 0, empty text, false or an empty list, so a bad answer ends in a
 * mismatch message that shows what was read.
 */
#include "backend/runtime_handshake.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backend/http_status_text.h"
#include "backend/loopback_http.h"
#include "json/parser.h"
#include "provisioning/text.h"

namespace morvane::backend {

namespace {

using json::Value;
using Members = std::map<std::string, const Value*>;

// The parser's own limits also bound the body read from the socket.
constexpr json::Limits kAnswerLimits{};

// A contract object's members; a repeated key's later value wins.
Members members_of(const Value& object) {
  Members members;
  // The map holds pointers into the parsed answer, which must outlive it.
  for (const auto& member : object.members()) members[member.key] = &member.value;
  return members;
}

const Value* member(const Members& members, const std::string& key) {
  auto it = members.find(key);
  return it == members.end() ? nullptr : it->second;
}

// Only a non-negative JSON integer counts; anything else reads as 0.
std::uint64_t read_count(const Members& members, const std::string& key) {
  const Value* value = member(members, key);
  if (value == nullptr || value->kind() != Value::Kind::number) return 0;
  const std::string& lexeme = value->number_lexeme();
  // A sign, a point or an exponent disqualifies the number: -1, 1.0 and 1e2 read as 0.
  if (lexeme.find_first_not_of("0123456789") != std::string::npos) return 0;
  std::uint64_t result = 0;
  for (char digit : lexeme) {
    const std::uint64_t d = static_cast<std::uint64_t>(digit - '0');
    // Tests before multiplying, as unsigned overflow would wrap silently. For 18446744073709551615
    // the last digit 5 still fits; with a 6 the limit drops by one and the result is 0.
    if (result > (UINT64_MAX - d) / 10) return 0;
    result = result * 10 + d;
  }
  return result;
}

std::string read_text(const Members& members, const std::string& key) {
  const Value* value = member(members, key);
  return value != nullptr && value->kind() == Value::Kind::string ? value->text() : std::string();
}

bool read_flag(const Members& members, const std::string& key) {
  const Value* value = member(members, key);
  return value != nullptr && value->kind() == Value::Kind::boolean && value->boolean();
}

// The text items, others skipped, sorted by bytes; duplicates remain.
std::vector<std::string> read_texts(const Members& members, const std::string& key) {
  std::vector<std::string> texts;
  const Value* value = member(members, key);
  if (value == nullptr || value->kind() != Value::Kind::array) return texts;
  for (const auto& item : value->items()) {
    if (item.kind() == Value::Kind::string) texts.push_back(item.text());
  }
  // The backend may list its capabilities in any order. The spec's list is compared as it stands,
  // so it must be sorted already, and a repeated item makes the lists differ.
  std::sort(texts.begin(), texts.end());
  return texts;
}

// Keeps text from the backend on one line and visibly delimited inside an error message. Bytes
// from 0x80 up are copied unchanged, so UTF-8 text stays readable.
std::string quoted_for_message(const std::string& text) {
  std::string out = "\"";
  // Unsigned, because with a signed char the bytes from 0x80 up would be negative and be taken for
  // control characters below 0x20.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escaped[12];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string list_for_message(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + quoted_for_message(items[i]);
  return out + "]";
}

const char* flag_text(bool flag) { return flag ? "true" : "false"; }

// Null for an answer that is not an object, for a missing key and for a member of another kind, so
// callers report the three alike. The pointer leads into the answer and not into the temporary
// map, so it stays valid after the return.
const Value* object_member(const Value& answer, const std::string& key) {
  if (answer.kind() != Value::Kind::object) return nullptr;
  const Value* found = member(members_of(answer), key);
  return found != nullptr && found->kind() == Value::Kind::object ? found : nullptr;
}

Status check_runtime_contract(const Value& answer, const provisioning::BackendLaunchSpec& spec) {
  const Value* contract = object_member(answer, "runtime_package_contract");
  if (contract == nullptr) {
    return make_error("Backend empacotado obsoleto: /health nao retornou runtime_package_contract.");
  }
  const Members fields = members_of(*contract);
  const std::uint64_t protocol = read_count(fields, "protocol_version");
  const std::string version = read_text(fields, "version");
  const std::string target = read_text(fields, "target");
  const std::uint64_t schema = read_count(fields, "schema_version");
  const std::string source = read_text(fields, "launch_source");
  const bool complete = read_flag(fields, "metadata_complete");
  const std::vector<std::string> capabilities = read_texts(fields, "declared_capabilities");
  // A version or target missing from the spec is compared as empty text, which an answer without
  // that field also yields.
  const std::string expected_version = spec.runtime_version.value_or("");
  const std::string expected_target = spec.runtime_target.value_or("");
  // Needs a spec with a schema version; perform_runtime_handshake returns early for one without
  // it.
  const std::uint64_t expected_schema = *spec.runtime_manifest_schema_version;
  // The protocol must be exactly 1. The capabilities must match as a whole, so an extra one fails
  // just as a missing one does.
  if (protocol == 1 && version == expected_version && target == expected_target && schema == expected_schema &&
      source == spec.launch_source && complete && capabilities == spec.declared_capabilities) {
    return Status::success();
  }
  return make_error("Contrato do backend diverge do manifesto validado: expected protocol=1 version=" +
                    expected_version + " target=" + expected_target + " schema=" + std::to_string(expected_schema) +
                    " source=" + spec.launch_source + " capabilities=" + list_for_message(spec.declared_capabilities) +
                    "; actual protocol=" + std::to_string(protocol) + " version=" + version + " target=" + target +
                    " schema=" + std::to_string(schema) + " source=" + source +
                    " capabilities=" + list_for_message(capabilities) + " complete=" + flag_text(complete) + ".");
}

// For hex digests, whose letters may come in either case. Just A to Z are folded, whatever the
// locale, and the size test comes first because std::equal takes the second range's length from
// the first.
bool same_ignoring_ascii_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

Status query_health(std::uint16_t port, const provisioning::BackendLaunchSpec& spec, std::chrono::milliseconds timeout) {
  const std::string url = loopback_base_url(port) + "/health";
  auto client = LoopbackClient::create(timeout);
  if (!client) return make_error("Falha ao preparar handshake do runtime: libcurl nao criou o cliente HTTP");
  // The body is bounded by the same limit that the parser uses, so a larger answer is not
  // collected first and refused later.
  auto answer = client->get(url, kAnswerLimits.max_bytes);
  if (!answer) return make_error("Falha no handshake do runtime em '" + url + "': " + answer.error());
  // Redirects are not followed, so a 302 fails here like any other status outside 200 to 299.
  if (answer->status < 200 || answer->status > 299) {
    return make_error("Handshake do runtime falhou em '" + url + "' (HTTP " + status_with_reason(answer->status) +
                      ").");
  }
  // Comes before parsing, so the message names the size limit instead of a syntax error.
  if (answer->body_too_long) {
    return make_error("Resposta invalida no handshake do runtime: resposta maior que " +
                      std::to_string(kAnswerLimits.max_bytes) + " bytes");
  }
  auto parsed = json::parse(answer->body, kAnswerLimits);
  if (!parsed) return make_error("Resposta invalida no handshake do runtime: " + parsed.error());
  // When both contracts differ, the runtime's message is the one returned.
  if (Status runtime = check_runtime_contract(*parsed, spec); !runtime) return runtime;
  return check_code_package_contract(*parsed, spec);
}

}  // namespace

Status check_code_package_contract(const Value& answer, const provisioning::BackendLaunchSpec& spec) {
  // Without a code payload in the spec there is nothing to compare, and the answer may contain the
  // package object or not.
  if (!spec.code_payload) return Status::success();
  const Value* package = object_member(answer, "backend_code_package");
  if (package == nullptr) {
    return make_error("Backend empacotado obsoleto: /health nao retornou backend_code_package.");
  }
  const auto& record = spec.code_payload->record;
  const Members fields = members_of(*package);
  const std::string version = read_text(fields, "version");
  const std::uint64_t schema = read_count(fields, "schema_version");
  const std::uint64_t loader = read_count(fields, "runtime_loader_api_version");
  const std::string source = read_text(fields, "source");
  const std::string sha256 = read_text(fields, "sha256");
  const bool complete = read_flag(fields, "metadata_complete");
  // The digest is the one field compared without regard to case; version and source must match
  // byte for byte. An incomplete package fails even when the rest agrees.
  if (version == record.version && schema == record.schema_version &&
      loader == record.required_runtime_loader_api_version && source == record.source &&
      same_ignoring_ascii_case(sha256, record.sha256) && complete) {
    return Status::success();
  }
  return make_error("Contrato do codigo de backend diverge do payload validado: expected version=" + record.version +
                    " schema=" + std::to_string(record.schema_version) +
                    " loader_api=" + std::to_string(record.required_runtime_loader_api_version) +
                    " source=" + record.source + " sha256=" + record.sha256 + "; actual version=" + version +
                    " schema=" + std::to_string(schema) + " loader_api=" + std::to_string(loader) +
                    " source=" + source + " sha256=" + sha256 + " complete=" + flag_text(complete) + ".");
}

// On failure the child has been ended by the time this returns, so the caller gets an error and no
// running backend. On success the child is untouched and nothing is logged here.
Status perform_runtime_handshake(platform::ChildProcess& child, std::uint16_t port,
                                 const provisioning::BackendLaunchSpec& spec, const SharedBackendLog& log,
                                 std::chrono::milliseconds timeout) {
  // A spec without a manifest schema, or with schema 1, passes without a request; from 2 on the
  // backend must answer.
  if (!spec.runtime_manifest_schema_version || *spec.runtime_manifest_schema_version < 2) return Status::success();
  Status checked = query_health(port, spec, timeout);
  if (checked) return checked;
  // Logged before the kill, so the reason is written ahead of the wait for the process tree to
  // end.
  append_backend_log(log, kHostTag, "runtime handshake failed: " + checked.error());
  child.kill_tree_and_wait();
  return checked;
}

}  // namespace morvane::backend
