/*
 * Pins the exact texts of every error kind and checks which kinds report a cause. Errors are built
 * through the public constructor and the factories, then read back through message(),
 * debug_text(), source() and json_error().
 */
#include "core/model/error.h"

#include <gtest/gtest.h>

#include "core/model/records_json.h"

namespace tovlane::model {
namespace {

// A fixed id, so the expected texts below can spell it out.
const Uuid kId = *Uuid::parse("5d2f0a3e-8b1c-4e7a-9f64-2c3b1a0d9e85");

TEST(ErrorTest, EveryMessageByteForByte) {
  using Kind = Error::Kind;
  // One row per kind, with the limits written as plain numbers. Changing a constant in limits.h or
  // the order of the palette therefore fails here until the expected text is changed as well.
  struct Case {
    Error error;
    const char* message;
    const char* debug;
  } cases[] = {
      {Error(Kind::InvalidTitle), "an item needs a title of 1 to 200 characters", "InvalidTitle"},
      {Error(Kind::DescriptionTooLong), "a description is at most 20000 characters", "DescriptionTooLong"},
      {Error(Kind::InvalidNote), "a note needs 1 to 2000 characters", "InvalidNote"},
      {Error(Kind::InvalidAction), "a next action needs 1 to 200 characters", "InvalidAction"},
      {Error(Kind::InvalidContextName), "a context needs a name of 1 to 40 characters", "InvalidContextName"},
      {Error(Kind::InvalidColour), "a colour is one of orange, sky, emerald, violet, rose, amber, slate",
       "InvalidColour"},
      {Error(Kind::InvalidSchedule),
       "a schedule has at most 14 windows, each with days 1 to 7 and different HH:MM start and end times",
       "InvalidSchedule"},
      {Error(Kind::InvalidNudgeInterval), "a nudge interval is 0 to 1440 minutes", "InvalidNudgeInterval"},
      {Error(Kind::TooManyNotes), "an item has at most 200 notes", "TooManyNotes"},
      {Error(Kind::TooManyActions), "an item has at most 100 next actions; remove one to add another",
       "TooManyActions"},
      {Error(Kind::TooManyItems),
       "the list has at most 5000 items, counting completed ones; remove some to add more", "TooManyItems"},
      {Error(Kind::TooManyContexts), "the list has at most 50 contexts; remove one to add another",
       "TooManyContexts"},
      {Error::item_not_found(kId), "item 5d2f0a3e-8b1c-4e7a-9f64-2c3b1a0d9e85 does not exist",
       "ItemNotFound(5d2f0a3e-8b1c-4e7a-9f64-2c3b1a0d9e85)"},
      {Error::context_not_found(kId), "context 5d2f0a3e-8b1c-4e7a-9f64-2c3b1a0d9e85 does not exist",
       "ContextNotFound(5d2f0a3e-8b1c-4e7a-9f64-2c3b1a0d9e85)"},
      {Error::storage("disk I/O error"), "storage failed: disk I/O error", "Storage(disk I/O error)"},
      {Error::corrupt(JsonError{"EOF while parsing a value at line 1 column 1"}),
       "stored data is unreadable: EOF while parsing a value at line 1 column 1",
       "Corrupt(EOF while parsing a value at line 1 column 1)"},
  };
  for (const Case& c : cases) {
    // message() puts the payload into a sentence, while debug_text() puts it in parentheses after
    // the kind's name.
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(c.error.debug_text(), c.debug);
    // Shown to the user as a clause: lower-case start, no full stop.
    EXPECT_TRUE(islower(static_cast<unsigned char>(c.error.message()[0]))) << c.message;
    EXPECT_NE(c.error.message().back(), '.') << c.message;
  }
}

TEST(ErrorTest, SourceIsTheCauseOfStorageAndCorruptOnly) {
  // One kind without payload and one with an id: an id is a payload but not a cause, so both give
  // nullopt.
  EXPECT_FALSE(Error(Error::Kind::InvalidTitle).source());
  EXPECT_FALSE(Error::item_not_found(kId).source());
  EXPECT_EQ(Error::storage("database is locked").source(), "database is locked");

  // Uses a real reader error. The object has `placement` but lacks `pinned`, and the reader
  // reports that at the closing brace, the 19th character of the input.
  auto read = json::decode(R"({"placement":"top"})", read_new_items);
  // Must stop the test here, since read.error() below needs a failed read.
  ASSERT_FALSE(read.ok());
  const Error corrupt = Error::corrupt(read.error());
  EXPECT_EQ(corrupt.message(), "stored data is unreadable: missing field `pinned` at line 1 column 19");
  EXPECT_EQ(corrupt.source(), read.error().message);
  // Guards the dereference on the next line.
  ASSERT_NE(corrupt.json_error(), nullptr);
  // The whole JsonError is kept, not just its message.
  EXPECT_EQ(*corrupt.json_error(), read.error());
}

}  // namespace
}  // namespace tovlane::model
