/*
 * Runs the capture rule over a table of pages and requests, with two trusted origins.
 */
#include "shell/media_permission.h"

#include <gtest/gtest.h>

namespace morvane::shell {
namespace {

TEST(CaptureAllowed, OnlyTheMicrophoneOfTheApplicationsOwnPages) {
  // The token can stay empty because the capture rule reads only the origins.
  const SenderCheck origins{"", {"morvane://localhost", "http://127.0.0.1:1420"}};
  const CaptureRequest microphone{true, false, false};
  struct Case {
    const char* page;
    CaptureRequest request;
    bool allowed;
  };
  // Three trusted pages vary in case, path and query; five rows then vary the devices, where
  // microphone plus camera is refused whole, not cut down to the microphone. The rest ask for the
  // microphone from a wrong port, host or scheme, or from a URL that yields no origin.
  const Case cases[] = {
      {"morvane://localhost/index.html", microphone, true},
      {"MORVANE://LOCALHOST/", microphone, true},
      {"http://127.0.0.1:1420/probe.html?scenario=x", microphone, true},
      {"morvane://localhost/", {true, true, false}, false},
      {"morvane://localhost/", {false, true, false}, false},
      {"morvane://localhost/", {true, false, true}, false},
      {"morvane://localhost/", {false, false, true}, false},
      {"morvane://localhost/", {false, false, false}, false},
      {"http://127.0.0.1:8000/", microphone, false},
      {"http://localhost:1420/", microphone, false},
      {"https://example.com/", microphone, false},
      {"morvane://localhost.example.com/", microphone, false},
      {"http://user@127.0.0.1:1420/", microphone, false},
      {"about:blank", microphone, false},
      {"data:text/html,x", microphone, false},
      {"", microphone, false},
  };
  for (const Case& c : cases) EXPECT_EQ(capture_allowed(origins, c.page, c.request), c.allowed) << c.page;
}

}  // namespace
}  // namespace morvane::shell
