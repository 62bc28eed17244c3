/*
 * Compares the serialized reply as whole text, so a change in field order, spacing or the null for
 * a missing version fails here.
 */
#include "backend/start_backend_reply.h"

#include <gtest/gtest.h>

namespace morvane::backend {
namespace {

TEST(StartBackendReply, IsCompactWithFieldsInOrder) {
  EXPECT_EQ(serialize_start_backend_reply(make_start_backend_reply(8000, "reused", std::nullopt)),
            R"({"port":8000,"base_url":"http://127.0.0.1:8000","source":"reused","backend_code_version":null})");
  // 65535 is the largest port that the 16-bit field can hold.
  EXPECT_EQ(serialize_start_backend_reply(make_start_backend_reply(65535, "backend_code_rollback", "1.2.3")),
            R"({"port":65535,"base_url":"http://127.0.0.1:65535","source":"backend_code_rollback","backend_code_version":"1.2.3"})");
}

}  // namespace
}  // namespace morvane::backend
