/*
 * Builds the page's side of the bridge from a script template and makes the token that goes into
 * it. The same token must be given to the router's sender check, or messages from this script are
 * refused. In the page, invoke posts a JSON text and unpacks the envelope it gets back, while
 * deliver runs a registered callback.
 */
#include "shell/bridge_script.h"

#include <array>
#include <random>

namespace morvane::shell {

namespace {

// The script does nothing without the native channel or when the bridge is already defined. The
// token stays a local variable of the function and is not a property of the frozen bridge object.
constexpr std::string_view kTemplate = R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers['@CHANNEL@'];
  if (!channel || window.__MORVANE_BRIDGE__) return;
  var token = '@TOKEN@';
  var callbacks = new Map();
  var nextCallback = 1;
  function describe(error) {
    return typeof error === 'string' ? error : String((error && error.message) || error);
  }
  function invoke(command, args) {
    var message;
    try {
      message = JSON.stringify({ token: token, command: command, args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(describe(error));
    }
    return channel.postMessage(message).then(function (text) {
      var envelope = JSON.parse(text);
      if (envelope.ok) return envelope.value;
      throw envelope.error;
    }, function (error) {
      throw describe(error);
    });
  }
  function registerCallback(callback) {
    var id = nextCallback++;
    callbacks.set(id, callback);
    return id;
  }
  function unregisterCallback(id) {
    callbacks.delete(id);
  }
  function deliver(id, payload) {
    var callback = callbacks.get(id);
    if (callback) callback(JSON.parse(payload));
  }
  Object.defineProperty(window, '__MORVANE_BRIDGE__', {
    value: Object.freeze({ invoke: invoke, registerCallback: registerCallback,
                           unregisterCallback: unregisterCallback, deliver: deliver }),
    enumerable: false, configurable: false, writable: false
  });
})();
)JS";

// Replaces the first occurrence only, which is enough as each placeholder stands once in the
// template.
void replace(std::string& text, std::string_view placeholder, std::string_view value) {
  const auto at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
}

}  // namespace

std::string bridge_script(std::string_view token) {
  std::string script(kTemplate);
  replace(script, "@CHANNEL@", kBridgeChannel);
  replace(script, "@TOKEN@", token);
  return script;
}

std::string new_bridge_token() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::random_device device;
  std::string token;
  // Hexadecimal digits meet bridge_script's rule for tokens: none of them can end the quoted
  // JavaScript string.
  for (int i = 0; i < 32; ++i) token += kDigits[device() % 16];
  return token;
}

}  // namespace morvane::shell
