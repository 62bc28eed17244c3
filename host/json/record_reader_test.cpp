/*
 * Reads small documents through `parse`, `Reader` and `Record` as a host reading function would,
 * and checks the resulting fields or the exact fault message. Most cases share one sample record
 * whose fields use the required, optional and nullable reads. The last two tests open nested
 * records and free maps with a single reader, to show that faults found deep inside surface at the
 * one check at the end.
 */
#include "json/record_reader.h"

#include <gtest/gtest.h>

#include "json/parser.h"

namespace morvane::json {
namespace {

// The members cover the types a `Reader` converts to; `port` and `size` stay optional so that a
// test can tell absent from zero.
struct Sample {
  std::string name;
  std::uint32_t count = 0;
  std::optional<std::uint16_t> port;
  std::optional<std::uint64_t> size;
  std::vector<std::string> tags;
  bool enabled = false;
};

Result<Sample> read_sample(std::string_view text) {
  Result<Value> document = parse(text);
  // A syntax fault leaves here, before there is a tree for the reader to work on.
  if (!document) return std::move(document).take_error();
  Reader in;
  Record record = in.record(*document, {"name", "count", "port", "size", "tags", "enabled"});
  Sample sample;
  // The order of these reads decides which fault is reported when a document has several, so
  // moving a line can change the expected messages.
  sample.name = record.required<std::string>("name");
  sample.count = record.required<std::uint32_t>("count");
  sample.port = record.optional<std::uint16_t>("port");
  // Accepts null as absent, unlike `port` above, where null is a type fault.
  sample.size = record.nullable<std::uint64_t>("size");
  sample.tags = record.optional<std::vector<std::string>>("tags").value_or(std::vector<std::string>{});
  sample.enabled = record.optional<bool>("enabled").value_or(false);
  return in.finish(std::move(sample));
}

std::string fault_of(std::string_view text) {
  Result<Sample> sample = read_sample(text);
  return sample ? std::string("(read)") : sample.error();
}

TEST(JsonRecord, FaultsNameTheFieldAndPosition) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Columns can be checked by counting: in {"count": 1} the closing brace is character 12, where
  // the missing `name` is reported. Out-of-range numbers sit just past the edge, such as
  // 4294967296 for 32 bits, and the one with 400 zeros shows that length alone does no harm, since
  // the digit loop stops at the first overflow. A fault in a list points at the item: the 2 in
  // `tags` is at column 41, the list itself at 35.
  const Case cases[] = {
      {"{\"count\": 1}", "missing field `name` at line 1 column 12"},
      {"{\n  \"name\": \"a\"\n}", "missing field `count` at line 3 column 1"},
      {"{\"name\": \"a\", \"count\": 1, \"name\": \"b\"}", "duplicate field `name` at line 1 column 27"},
      // Repetition is found before the fields are read.
      {"{\"name\": 1, \"count\": 1, \"count\": 2}", "duplicate field `count` at line 1 column 25"},
      {"{\"name\": 7, \"count\": 1}", "invalid type: number, expected string at line 1 column 10"},
      {"{\"name\": null, \"count\": 1}", "invalid type: null, expected string at line 1 column 10"},
      {"{\"name\": \"a\", \"count\": \"1\"}",
       "invalid type: string, expected unsigned 32-bit integer at line 1 column 24"},
      {"{\"name\": \"a\", \"count\": 4294967296}",
       "number out of range, expected unsigned 32-bit integer at line 1 column 24"},
      {"{\"name\": \"a\", \"count\": -1}",
       "number out of range, expected unsigned 32-bit integer at line 1 column 24"},
      {"{\"name\": \"a\", \"count\": 1.0}",
       "invalid type: fractional number, expected unsigned 32-bit integer at line 1 column 24"},
      {"{\"name\": \"a\", \"count\": 1e2}",
       "invalid type: fractional number, expected unsigned 32-bit integer at line 1 column 24"},
      {"{\"name\": \"a\", \"count\": 1, \"port\": 65536}",
       "number out of range, expected unsigned 16-bit integer at line 1 column 35"},
      {"{\"name\": \"a\", \"count\": 1, \"port\": null}",
       "invalid type: null, expected unsigned 16-bit integer at line 1 column 35"},
      {"{\"name\": \"a\", \"count\": 1, \"size\": 18446744073709551616}",
       "number out of range, expected unsigned 64-bit integer at line 1 column 35"},
      {"{\"name\": \"a\", \"count\": 1, \"size\": 1" + std::string(400, '0') + "}",
       "number out of range, expected unsigned 64-bit integer at line 1 column 35"},
      {"{\"name\": \"a\", \"count\": 1, \"tags\": [\"x\", 2]}",
       "invalid type: number, expected string at line 1 column 41"},
      {"{\"name\": \"a\", \"count\": 1, \"tags\": \"x\"}",
       "invalid type: string, expected list of strings at line 1 column 35"},
      {"{\"name\": \"a\", \"count\": 1, \"enabled\": 1}",
       "invalid type: number, expected boolean at line 1 column 38"},
      {"[]", "invalid type: array, expected record at line 1 column 1"},
      // The first fault met wins.
      {"{\"name\": 1}", "invalid type: number, expected string at line 1 column 10"},
      // A syntax fault comes from the parser, with its own position.
      {"{\"name\": \"a\", \"count\": 1,}", "expected a string key at line 1 column 26"},
  };
  for (const Case& c : cases) EXPECT_EQ(fault_of(c.text), c.expected) << c.text;
}

TEST(JsonRecord, ReadsFieldsAndIgnoresUnknownKeys) {
  // The numbers are the largest that each width holds, and `extra` appears twice to show that
  // repetition matters only for declared fields.
  Result<Sample> sample = read_sample(
      "{\"extra\": 1, \"extra\": [], \"name\": \"x\", \"count\": 4294967295, \"port\": 65535,"
      " \"size\": 18446744073709551615, \"tags\": [\"a\", \"b\"], \"enabled\": true}");
  ASSERT_TRUE(sample) << sample.error();
  EXPECT_EQ(sample->name, "x");
  EXPECT_EQ(sample->count, 4294967295u);
  EXPECT_EQ(sample->port, 65535);
  EXPECT_EQ(sample->size, 18446744073709551615ull);
  EXPECT_EQ(sample->tags, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(sample->enabled);
}

TEST(JsonRecord, AbsentAndNullOptionalFields) {
  Result<Sample> sample = read_sample("{\"name\": \"\", \"count\": 0, \"size\": null}");
  ASSERT_TRUE(sample) << sample.error();
  EXPECT_FALSE(sample->port);
  EXPECT_FALSE(sample->size);
  EXPECT_TRUE(sample->tags.empty());
  // Minus zero is the one negative spelling that an unsigned field takes.
  ASSERT_TRUE(read_sample("{\"name\": \"\", \"count\": -0}"));
}

TEST(JsonRecord, FreeMapsKeepTheLaterOfRepeatedKeys) {
  Result<Value> document = parse("{\"m\": {\"b\": {\"v\": 1}, \"a\": {\"v\": 2}, \"b\": {\"v\": 3}}}");
  ASSERT_TRUE(document);
  Reader in;
  Record root = in.record(*document, {"m"});
  std::map<std::string, std::uint32_t> values;
  // The map's pointers lead into `document`, which has to stay alive for the loop. Key `b` appears
  // twice, and only its second object, with 3, is read.
  for (const auto& [key, value] : in.map(root.required_value("m"))) {
    values[key] = in.record(*value, {"v"}).required<std::uint32_t>("v");
  }
  // One check covers the outer record, the map and the inner records, since they share the reader.
  ASSERT_TRUE(in.ok()) << in.fault();
  EXPECT_EQ(values, (std::map<std::string, std::uint32_t>{{"a", 2}, {"b", 3}}));
}

TEST(JsonRecord, NestedFaultsReachTheOuterReader) {
  Result<Value> document = parse("{\"m\": {\"k\": {\"v\": 1, \"v\": 2}}}");
  ASSERT_TRUE(document);
  Reader in;
  Record root = in.record(*document, {"m"});
  // The inner record is dropped unread: opening it is enough to find the repeated `v`.
  for (const auto& [key, value] : in.map(root.required_value("m"))) in.record(*value, {"v"});
  // The value passed to `finish` does not matter here, as a fault takes its place.
  EXPECT_EQ(in.finish(0).error(), "duplicate field `v` at line 1 column 22");

  Reader missing;
  // `required_value` records the missing field and returns a null value. `map` then refuses it
  // silently, so the message stays "missing field" and does not become a type fault about null.
  missing.map(missing.record(*document, {"n"}).required_value("n"));
  EXPECT_EQ(missing.fault(), "missing field `n` at line 1 column 30");
}

}  // namespace
}  // namespace morvane::json
