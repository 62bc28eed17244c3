/*
 * Feeds a table of lines to the event reader and compares the outcome with the expected event and
 * port, where an empty expected event stands for a rejected line.
 */
#include "backend/backend_event.h"

#include <gtest/gtest.h>

namespace morvane::backend {
namespace {

struct EventCase {
  std::string line;
  std::optional<std::string> event;  // nothing: the line is no event
  // Left out for rejected lines, where it is not compared, and for accepted lines whose port is
  // absent or null.
  std::optional<std::uint16_t> port = std::nullopt;
};

class BackendEventReading : public ::testing::TestWithParam<EventCase> {};

TEST_P(BackendEventReading, ReadsOnlyWellFormedEvents) {
  const auto read = read_backend_event(GetParam().line);
  ASSERT_EQ(read.has_value(), GetParam().event.has_value()) << GetParam().line;
  // The assertion above also passes when both sides are empty, so a correctly rejected line has to
  // leave here before read is dereferenced.
  if (!read) return;
  EXPECT_EQ(read->event, *GetParam().event);
  EXPECT_EQ(read->port, GetParam().port);
}

// The port limits are tried from both sides: 0 and 65535 pass, while -1 and 70000 do not fit
// sixteen bits. 80.0 and "80" are refused rather than converted. An unknown field is ignored even
// when repeated, as "extra" shows, but a second "event" or "port" rejects the line.
INSTANTIATE_TEST_SUITE_P(
    Lines, BackendEventReading,
    ::testing::Values(
        EventCase{R"({"event":"backend-ready","port":8123})", "backend-ready", 8123},
        EventCase{R"({"port":0,"event":"backend-ready"})", "backend-ready", 0},
        EventCase{R"({"event":"backend-ready","port":65535})", "backend-ready", 65535},
        EventCase{R"({"event":"backend-ready"})", "backend-ready"},
        EventCase{R"({"event":"backend-ready","port":null})", "backend-ready"},
        EventCase{R"({"event":"Backend-Ready","port":1})", "Backend-Ready", 1},
        EventCase{R"({"event":"x","port":1,"extra":[1,2],"extra":{}})", "x", 1},
        EventCase{R"(["backend-ready",9000])", "backend-ready", 9000},
        EventCase{R"(["backend-ready",null])", "backend-ready"},
        EventCase{R"({"event":"backend-ready","port":70000})", std::nullopt},
        EventCase{R"({"event":"backend-ready","port":-1})", std::nullopt},
        EventCase{R"({"event":"backend-ready","port":80.0})", std::nullopt},
        EventCase{R"({"event":"backend-ready","port":"80"})", std::nullopt},
        EventCase{R"({"event":"backend-ready","event":"backend-ready","port":1})", std::nullopt},
        EventCase{R"({"event":"backend-ready","port":1,"port":2})", std::nullopt},
        EventCase{R"({"port":1})", std::nullopt},
        EventCase{R"({"event":7,"port":1})", std::nullopt},
        EventCase{R"({"event":"backend-ready","port":1} x)", std::nullopt},
        EventCase{R"({"event":"backend-ready","port":1}{})", std::nullopt},
        EventCase{R"(["backend-ready"])", std::nullopt},
        EventCase{R"(["backend-ready",1,2])", std::nullopt},
        EventCase{R"("backend-ready")", std::nullopt},
        EventCase{"", std::nullopt},
        EventCase{"\xFF", std::nullopt}));

}  // namespace
}  // namespace morvane::backend
