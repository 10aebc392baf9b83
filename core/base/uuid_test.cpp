/*
 * Checks the id type through its text: each accepted form must come back as one canonical string,
 * and near misses must be refused. Random ids come from a seeded generator, so a failing run can
 * be repeated.
 */
#include "core/base/uuid.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace tovlane {
namespace {

constexpr const char* kLower = "5d2f0a3e-8b1c-4e7a-9f64-2c3b1a0d9e85";

TEST(UuidTest, ReadsEveryAcceptedFormInEitherCase) {
  for (const char* text : {
           "5d2f0a3e-8b1c-4e7a-9f64-2c3b1a0d9e85",
           "5D2F0A3E-8B1C-4E7A-9F64-2C3B1A0D9E85",
           "5d2f0a3e8b1c4e7a9f642c3b1a0d9e85",
           "{5d2f0a3e-8b1c-4e7a-9f64-2c3b1a0d9e85}",
           "urn:uuid:5d2f0a3e-8b1c-4e7a-9f64-2C3B1A0D9E85",
           "URN:UUID:5d2f0a3e-8b1c-4e7a-9f64-2c3b1a0d9e85",
       }) {
    const std::optional<Uuid> id = Uuid::parse(text);
    ASSERT_TRUE(id) << text;
    EXPECT_EQ(id->to_string(), kLower) << text;
  }
}

TEST(UuidTest, RefusesMalformedText) {
  // The texts miss an accepted form by little: one character too few or too many, a hyphen moved
  // by one place, a digit outside hex, braces around bare digits.
  for (const char* text : {
           "", "5d2f0a3e-8b1c-4e7a-9f64-2c3b1a0d9e8", "5d2f0a3e-8b1c-4e7a-9f64-2c3b1a0d9e855",
           "5d2f0a3e_8b1c-4e7a-9f64-2c3b1a0d9e85", "5d2f0a3e-8b1c-4e7a-9f6-42c3b1a0d9e85",
           "5d2f0a3e-8b1c-4e7a-9f64-2c3b1a0d9e8g", "{5d2f0a3e-8b1c-4e7a-9f64-2c3b1a0d9e85",
           "{5d2f0a3e8b1c4e7a9f642c3b1a0d9e85}", "urn:uuid:5d2f0a3e8b1c4e7a9f642c3b1a0d9e85",
           "uuid:xxx5d2f0a3e-8b1c-4e7a-9f64-2c3b1a0d9e85", "+d2f0a3e-8b1c-4e7a-9f64-2c3b1a0d9e85",
           " 5d2f0a3e-8b1c-4e7a-9f64-2c3b1a0d9e85",
       }) {
    EXPECT_FALSE(Uuid::parse(text)) << text;
  }
}

TEST(UuidTest, NilIsAllZero) {
  EXPECT_TRUE(Uuid::nil().is_nil());
  EXPECT_EQ(Uuid::nil().to_string(), "00000000-0000-0000-0000-000000000000");
  EXPECT_FALSE(Uuid::parse(kLower)->is_nil());
}

TEST(UuidTest, RandomIsVersionFourAndVaries) {
  SeededRandom random(7);
  std::unordered_set<Uuid> seen;
  for (int i = 0; i < 100; ++i) {
    const Uuid id = Uuid::random(random);
    const std::string text = id.to_string();
    // Characters 14 and 19 are the first digits of bytes 6 and 8, where the version and variant
    // bits sit.
    EXPECT_EQ(text[14], '4') << text;
    EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
    EXPECT_EQ(Uuid::parse(text), id);
    seen.insert(id);
  }
  // A smaller set would mean that an id came twice.
  EXPECT_EQ(seen.size(), 100u);
}

TEST(UuidTest, OrdersByBytes) {
  // Byte 14 decides, 0 against 1, before the larger last byte ff is looked at.
  EXPECT_LT(*Uuid::parse("00000000-0000-0000-0000-0000000000ff"),
            *Uuid::parse("00000000-0000-0000-0000-000000000100"));
  EXPECT_LT(Uuid::nil(), *Uuid::parse(kLower));
}

}  // namespace
}  // namespace tovlane
