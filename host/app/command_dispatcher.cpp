/*
 * Maps a command name to a handler that checks the arguments, chooses the thread and sends the
 * outcome through the call's reply. Argument errors are rejected at once on the calling thread,
 * before a body runs. Backend starts get a thread of their own, secret commands share the ordered
 * worker, and the link and clipboard bodies are called directly. Jobs that leave the calling
 * thread capture copies of the handle, reply and body, because the invocation and the table belong
 * to the caller.
 */
#include "app/command_dispatcher.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string_view>

#include "app/blocking_pool.h"

namespace morvane::app {

namespace {

using shell::Json;

// The wording a JSON reader gives for a value of the wrong type.
std::string type_error(const Json& value) {
  std::string found;
  switch (value.type()) {
    case Json::value_t::null: found = "null"; break;
    // dump() gives the JSON spelling of the value, so the number 5 ends up as "invalid type:
    // integer `5`, expected a string".
    case Json::value_t::boolean: found = "boolean `" + value.dump() + "`"; break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: found = "integer `" + value.dump() + "`"; break;
    case Json::value_t::number_float: found = "floating point `" + value.dump() + "`"; break;
    case Json::value_t::object: found = "map"; break;
    case Json::value_t::array: found = "sequence"; break;
    // Strings do not get this far, since string_arg tests for them first.
    default: found = "value"; break;
  }
  return "invalid type: " + found + ", expected a string";
}

Result<std::string> string_arg(const shell::Invocation& call, const std::string& key) {
  const auto prefix = "invalid args `" + key + "` for command `" + call.command + "`: ";
  auto it = call.args.find(key);
  // An absent key and a key holding null fail differently: null is present, so it gets the type
  // error below.
  if (it == call.args.end()) {
    return make_error(prefix + "command " + call.command + " missing required key " + key);
  }
  if (!it->is_string()) return make_error(prefix + type_error(*it));
  return it->get<std::string>();
}

void answer(const shell::Reply& reply, const Status& status) {
  if (status) {
    reply.resolve(nullptr);
  } else {
    reply.reject(status.error());
  }
}

void start_backend(shell::Invocation& call, const CommandBodies& bodies) {
  run_blocking([app = call.app, reply = call.reply, body = bodies.start_backend] {
    // An exception leaving the thread's function would end the process, so it is turned into a
    // rejection and the call still gets its answer.
    try {
      auto started = body(app);
      if (started) {
        reply.resolve_with_text(backend::serialize_start_backend_reply(*started));
      } else {
        reply.reject(started.error());
      }
    } catch (const std::exception& error) {
      reply.reject(std::string("Falha interna ao iniciar backend local: ") + error.what());
    } catch (...) {
      reply.reject("Falha interna ao iniciar backend local: a tarefa terminou com uma falha desconhecida");
    }
  });
}

void open_link(shell::Invocation& call, const CommandBodies& bodies) {
  auto url = string_arg(call, "url");
  if (!url) {
    call.reply.reject(url.error());
  } else {
    // The callback holds its own copy of the reply, since it may be called after this function has
    // returned.
    bodies.open_external_url(*url, [reply = call.reply](Status status) { answer(reply, status); });
  }
}

void read_secret(shell::Invocation& call, const CommandBodies& bodies) {
  auto key = string_arg(call, "key");
  if (!key) {
    call.reply.reject(key.error());
  } else {
    run_in_order([app = call.app, reply = call.reply, body = bodies.secure_read_secret, key = *key] {
      auto secret = body(app, key);
      if (!secret) {
        reply.reject(secret.error());
      } else {
        // An absent secret is a success with the value null, not an error.
        reply.resolve(*secret ? Json(**secret) : Json(nullptr));
      }
    });
  }
}

void store_secret(shell::Invocation& call, const CommandBodies& bodies) {
  auto key = string_arg(call, "key");
  // A bad key is carried over as the error, so when both arguments are wrong the key is the one
  // reported.
  auto value = key ? string_arg(call, "value") : Result<std::string>(make_error(key.error()));
  if (!value) {
    call.reply.reject(value.error());
  } else {
    run_in_order([app = call.app, reply = call.reply, body = bodies.secure_store_secret, key = *key,
                  value = std::move(*value)] { answer(reply, body(app, key, value)); });
  }
}

void read_clipboard(shell::Invocation& call, const CommandBodies& bodies) {
  auto text = bodies.read_clipboard_text(call.app);
  if (text) {
    call.reply.resolve(*text);
  } else {
    call.reply.reject(text.error());
  }
}

void delete_secret(shell::Invocation& call, const CommandBodies& bodies) {
  auto key = string_arg(call, "key");
  if (!key) {
    call.reply.reject(key.error());
  } else {
    run_in_order([app = call.app, reply = call.reply, body = bodies.secure_delete_secret, key = *key] {
      answer(reply, body(app, key));
    });
  }
}

// One row a command; a call whose name has no row is left to the caller.
struct Command {
  std::string_view name;
  // A handler must answer the reply on each of its paths, now or later, because the dispatcher
  // reports the call as handled once it returns.
  void (*handle)(shell::Invocation&, const CommandBodies&);
};

constexpr std::array<Command, 6> kCommands{{
    {"start_backend", start_backend},
    {"open_external_url", open_link},
    {"secure_read_secret", read_secret},
    {"secure_store_secret", store_secret},
    {"read_clipboard_text", read_clipboard},
    {"secure_delete_secret", delete_secret},
}};

}  // namespace

bool dispatch_ui_command(shell::Invocation& call, const CommandBodies& bodies) {
  // The match is exact, including case and spaces: "Start_backend" finds no row.
  const auto command = std::ranges::find(kCommands, std::string_view(call.command), &Command::name);
  // The reply is left untouched here, so the caller can still answer it.
  if (command == kCommands.end()) return false;
  command->handle(call, bodies);
  return true;
}

bool dispatch_ui_command(shell::Invocation& call) {
  return dispatch_ui_command(call, production_command_bodies());
}

}  // namespace morvane::app
