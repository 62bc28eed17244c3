/*
 * Pins the error texts that lead to a new runtime, and near misses that must not.
 */
#include <gtest/gtest.h>

#include "backend/start_backend.h"

namespace morvane::backend {
namespace {

TEST(BrokenRuntimeMarkers, MatchAnywhereWithoutRegardToAsciiCase) {
  EXPECT_TRUE(shows_broken_runtime("x Failed To Load Python DLL y"));
  EXPECT_TRUE(shows_broken_runtime("PYTHON314.DLL"));
  EXPECT_TRUE(shows_broken_runtime("Nao foi encontrado sidecar"));
  EXPECT_TRUE(shows_broken_runtime("Backend encerrou antes de ficar pronto (status: exit code: 1)."));
  EXPECT_TRUE(shows_broken_runtime("(STATUS: 4294967295)"));
  // The two bytes of the accented letter are not folded to "a", so the marker does not match.
  EXPECT_FALSE(shows_broken_runtime("N\xC3\xA3o foi encontrado sidecar"));
  EXPECT_FALSE(shows_broken_runtime("backend-ready recebido sem porta no payload."));
  // One digit short of the marker.
  EXPECT_FALSE(shows_broken_runtime("status: 429496729"));
}

}  // namespace
}  // namespace morvane::backend
