/*
 * Checks the rank-key functions at several levels: the digit table, worked values of midpoint,
 * between with chosen draws, and long seeded runs over ordinary and odd keys. ScriptedRandom
 * decides the digits that between appends, so whole keys can be compared; KeyMaker and
 * SeededRandom feed the property tests, which look at order, length and the last character
 * instead. The seeds are fixed, so a failing round can be repeated. The expected texts follow from
 * the digit values A = 10, V = 31, a = 36 and z = 61.
 */
#include "core/model/rank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovlane::rank {
namespace {

// Hands out fixed values, so a test decides which digits `between` draws.
// `below(bound)` of a value smaller than bound is that value.
class ScriptedRandom final : public RandomSource {
 public:
  explicit ScriptedRandom(std::vector<std::uint64_t> values) : values_(values.begin(), values.end()) {}
  std::uint64_t next_u64() override {
    ++draws;
    // A used-up script yields 0, which makes between append "001".
    if (values_.empty()) return 0;
    const std::uint64_t value = values_.front();
    values_.pop_front();
    return value;
  }
  // Counts the calls of next_u64, also those made after the script has run out.
  int draws = 0;

 private:
  std::deque<std::uint64_t> values_;
};

std::optional<std::string_view> absent() { return std::nullopt; }

// The emptiness check comes first because back() needs at least one character.
bool ends_in_zero(const std::string& key) { return !key.empty() && key.back() == '0'; }

// ---------------------------------------------------------------- digits

TEST(RankDigits, ValuesRiseWithTheDigitsAndTheirBytes) {
  for (int value = 0; value < kBase; ++value) {
    const char c = kDigits[static_cast<std::size_t>(value)];
    EXPECT_EQ(digit_value(c), value) << c;
    EXPECT_EQ(digit(value), c);
    if (value > 0) {
      EXPECT_LT(kDigits[static_cast<std::size_t>(value) - 1], c);
    }
  }
}

TEST(RankDigits, OtherCharactersTakeTheNearestDigitBelowThem) {
  // ':' comes after '9' and so reads as 9; '[' comes after 'Z' and reads as 35. The bytes \x80 and
  // \xff are negative where char is signed, so they also exercise digit_value's cast to unsigned
  // char, without which the table index would be out of range.
  const struct {
    char character;
    int value;
  } cases[] = {
      {'\0', 0}, {' ', 0}, {'/', 0}, {':', 9}, {'@', 9}, {'[', 35},
      {'`', 35}, {'{', 61}, {'~', 61}, {'\x80', 61}, {'\xff', 61},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(digit_value(c.character), c.value) << static_cast<int>(static_cast<unsigned char>(c.character));
  }
}

// ---------------------------------------------------------------- midpoint

TEST(RankMidpoint, WorkedValues) {
  // Without bounds, lo 0 and hi 62 give 62 - 31 = 31, 'V'. Between "A" and "B" (10 and 11) no
  // digit fits, so 'A' is kept and the open rest adds 'V'. With "BV" as the upper bound, a bare
  // "B" already lies below it.
  const struct {
    std::string_view lower;
    std::optional<std::string_view> upper;
    std::string_view expected;
  } cases[] = {
      {"", absent(), "V"},    {"V", absent(), "l"},  {"l", absent(), "t"},     {"z", absent(), "zV"},
      {"zz", absent(), "zzV"}, {"", "V", "G"},       {"", "1", "0V"},          {"", "01", "00V"},
      {"A", "C", "B"},        {"A", "B", "AV"},      {"A", "BV", "B"},         {"AV", "B", "Al"},
      {"A", "AV", "AG"},      {"A", "A1", "A0V"},    {"A", "A01", "A00V"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(midpoint(c.lower, c.upper), c.expected)
        << "lower '" << c.lower << "' upper '" << c.upper.value_or("(absent)") << "'";
  }
}

TEST(RankMidpoint, EmptyUpperMeansNoUpperBound) {
  EXPECT_EQ(midpoint("", ""), "V");
  EXPECT_EQ(midpoint("z", ""), "zV");
}

TEST(RankMidpoint, BoundsOutOfOrderStillGiveAKey) {
  // Equal bounds are used up as a shared prefix, and the rest counts as unbounded. For "B" and
  // "A", hi 10 is below lo 11, and 21 - 10 = 11 gives 'B' again.
  EXPECT_EQ(midpoint("A", "A"), "AV");
  EXPECT_EQ(midpoint("B", "A"), "B");
  // No key lies between A and A0: the answer is above both.
  EXPECT_EQ(midpoint("A", "A0"), "A0V");
}

// ---------------------------------------------------------------- between

TEST(RankBetween, FirstKeyOfAnEmptyListIsVAndThreeDigitsNotEndingInZero) {
  ScriptedRandom random({0, 0, 0});
  EXPECT_EQ(between(std::nullopt, std::nullopt, random), "V001");

  // The third digit is one more than its draw, so 60 is the largest value it can use and already
  // gives 'z'.
  ScriptedRandom top({61, 61, 60});
  EXPECT_EQ(between(std::nullopt, std::nullopt, top), "Vzzz");
}

TEST(RankBetween, KeysAfterAndBeforeAKey) {
  // Each call takes three values: 5 and 6 stay, 7 becomes '8'. The first digit comes from V = 31:
  // above it 93 - 46 = 47, 'l'; below it 31 - 15 = 16, 'G'.
  ScriptedRandom random({5, 6, 7, 5, 6, 7});
  EXPECT_EQ(between("Vab1", std::nullopt, random), "l568");
  EXPECT_EQ(between(std::nullopt, "Vab1", random), "G568");
}

TEST(RankBetween, RandomDigitsAreDroppedWhenTheyWouldReachTheUpperBound) {
  // The midpoint is "B" in both calls. "B0x5" stays below "BV" because '0' sorts before 'V';
  // "Bzz3" would sort after it, so the digits are cut off again.
  ScriptedRandom fits({0, 59, 4});  // 0, x, 5
  EXPECT_EQ(between("A", "BV", fits), "B0x5");

  ScriptedRandom too_high({61, 61, 2});  // z, z, 3
  EXPECT_EQ(between("A", "BV", too_high), "B");
}

TEST(RankBetween, LongMidpointsComeWithoutRandomDigits) {
  // After a run of 'z' the midpoint adds one 'V'. Here 124 of them make 125 characters, and three
  // digits bring the key to 128; one more 'z' makes 126, which is no longer below the limit.
  const std::string just_short(kLongMidpoint - 2, 'z');  // midpoint one shorter than the limit
  ScriptedRandom random({1, 2, 3});
  const std::string short_key = between(just_short, std::nullopt, random);
  EXPECT_EQ(short_key, just_short + "V124");
  EXPECT_EQ(short_key.size(), kLongMidpoint + 2);

  const std::string at_limit(kLongMidpoint - 1, 'z');  // midpoint exactly at the limit
  ScriptedRandom counted({1, 2, 3});
  EXPECT_EQ(between(at_limit, std::nullopt, counted), at_limit + "V");
  EXPECT_EQ(counted.draws, 3) << "the digits are drawn also when unused";
}

TEST(RankBetween, BoundsOutOfOrderGiveTheMidpointAlone) {
  // With "001" appended, all three keys lie above their upper bound, so between falls back to the
  // midpoint.
  ScriptedRandom random({});
  EXPECT_EQ(between("A", "A", random), "AV");
  EXPECT_EQ(between("B", "A", random), "B");
  EXPECT_EQ(between("A", "A0", random), "A0V");
}

TEST(RankBetween, EmptyUpperMeansNoUpperBound) {
  ScriptedRandom random({1, 2, 3});
  EXPECT_EQ(between(std::nullopt, "", random), "V124");
}

// ---------------------------------------------------------------- properties

// Random keys that end in anything but '0'. Half the time from a few digits
// only, so that pairs often share prefixes, hold runs of 0 and z, and sit
// next to each other.
class KeyMaker {
 public:
  explicit KeyMaker(std::uint64_t seed) : random_(seed) {}

  // Makes 1 to 8 characters. A closing '0' is replaced because midpoint promises a key strictly
  // between only for bounds that do not end in it; the replacement is picked from index 1 of kFew
  // onwards, or is '1', so it cannot be '0' again.
  std::string key() {
    static constexpr std::string_view kFew = "01yzVA";
    const bool few = random_.below(2) == 0;
    const std::size_t length = 1 + random_.below(8);
    std::string key;
    for (std::size_t i = 0; i < length; ++i) {
      key.push_back(few ? kFew[random_.below(kFew.size())] : digit(static_cast<int>(random_.below(kBase))));
    }
    while (key.back() == '0') key.back() = few ? kFew[1 + random_.below(kFew.size() - 1)] : digit(1);
    return key;
  }

  // Sometimes an extension of `base`, so that one key is a prefix of the other.
  std::string key_near(const std::string& base) { return random_.below(3) == 0 ? base + key() : key(); }

  std::uint64_t below(std::uint64_t bound) { return random_.below(bound); }
  // Lets between draw from the same generator as the keys, so one seed fixes the whole run.
  RandomSource& source() { return random_; }

 private:
  SeededRandom random_;
};

TEST(RankProperties, KeysFallStrictlyBetweenOrderedBoundsAndNeverEndInZero) {
  constexpr std::uint64_t kSeed = 0x7a11e5eedULL;
  KeyMaker make(kSeed);
  for (int round = 0; round < 100000; ++round) {
    std::string lower = make.key();
    std::string upper = make.key_near(lower);
    // Equal keys leave no gap for a result to fall into.
    if (lower == upper) continue;
    if (upper < lower) std::swap(lower, upper);
    // These are views into the two strings, so they are taken after the swap, and the strings stay
    // unchanged for the rest of the round.
    std::optional<std::string_view> low = lower, up = upper;
    // About a quarter of the rounds lose the lower bound and another quarter the upper one.
    switch (make.below(4)) {
      case 0: low.reset(); break;
      case 1: up.reset(); break;
      default: break;
    }

    const std::string mid = midpoint(low.value_or(""), up);
    const std::string key = between(low, up, make.source());
    for (const std::string* result : {&mid, &key}) {
      const bool above = !low || *result > *low;
      const bool below = !up || *result < *up;
      ASSERT_TRUE(above && below && !ends_in_zero(*result))
          << "seed " << kSeed << " round " << round << ": lower '" << low.value_or("(absent)") << "' upper '"
          << up.value_or("(absent)") << "' gave '" << *result << "'";
    }
  }
}

TEST(RankProperties, RepeatedInsertsAtOneSpotStayOrdered) {
  // Inserting again and again just after the same key narrows the gap from
  // above; every key must still land inside it.
  constexpr std::uint64_t kSeed = 42;
  SeededRandom random(kSeed);
  const std::string lower = "V";
  std::string upper = "W";
  for (int round = 0; round < 2000; ++round) {
    // In the first round "V" and "W" are 31 and 32 with no digit between them, so 'V' is kept and
    // the midpoint is "VV".
    const std::string key = between(lower, upper, random);
    ASSERT_TRUE(key > lower && key < upper && !ends_in_zero(key))
        << "seed " << kSeed << " round " << round << ": between '" << lower << "' and '" << upper << "' gave '"
        << key << "'";
    upper = key;
  }
}

// ---------------------------------------------------------------- hostile keys

TEST(RankHostileKeys, VeryLongKeysGiveAnAnswer) {
  constexpr std::size_t kLong = 100000;
  SeededRandom random(7);

  const std::string all_z(kLong, 'z');
  EXPECT_EQ(midpoint(all_z, std::nullopt), all_z + "V");
  EXPECT_EQ(between(all_z, std::nullopt, random), all_z + "V");

  // Past its end the absent lower bound reads as '0', so the 99999 zeros are copied as a shared
  // prefix. No digit lies between '0' and the final '1', so one more '0' is kept before 'V'.
  std::string zeros_then_one(kLong - 1, '0');
  zeros_then_one.push_back('1');
  EXPECT_EQ(between(std::nullopt, zeros_then_one, random), std::string(kLong, '0') + "V");

  // Two long keys sharing a long prefix.
  std::string lower(kLong, 'M');
  std::string upper = lower;
  // The last characters are neighbours, 22 and 23, so the result is the lower key with 'V' added.
  upper.back() = 'N';
  const std::string key = between(lower, upper, random);
  EXPECT_GT(key, lower);
  EXPECT_LT(key, upper);
}

TEST(RankHostileKeys, CharactersOutsideTheDigitsKeepTheKeyBetween) {
  // A kept character is copied as it is: "~" reads as 61, but "zV" would sort below it. "A!" and
  // "A#" both read as 0 after the shared 'A', so '!' is kept and 'V' follows. The two zero bytes
  // need an explicit length, as a plain literal would end at the first.
  const struct {
    std::string lower;
    std::optional<std::string> upper;
    std::string expected;
  } cases[] = {
      {"~", std::nullopt, "~V"},             // above every digit
      {"a~b", std::nullopt, "n"},            // read as "az..."
      {"\xc3\xa9", std::nullopt, "\xc3\xa9V"},  // UTF-8 text
      {"9", ":", "9V"},                      // between 9 and A in byte order
      {":", "A", ":V"},
      {"A", "\xff\xff", "a"},
      {"A!", "A#", "A!V"},
      {std::string("\0\0", 2), std::nullopt, "V"},
  };
  for (const auto& c : cases) {
    const std::optional<std::string_view> upper(c.upper);
    EXPECT_EQ(midpoint(c.lower, upper), c.expected);
  }
}

TEST(RankHostileKeys, NoDigitKeyBelowALowUpperBoundStillGivesAnAnswer) {
  // Only keys of other characters lie below "!" or between "A" and "A!".
  EXPECT_EQ(midpoint("", "!"), "0V");
  // After the shared 'A', lower reads as '0' and '!' also has the value 0, so '0' is kept and the
  // key sorts above "A!".
  EXPECT_EQ(midpoint("A", "A!"), "A0V");
  EXPECT_EQ(midpoint("\xff", "\x01"), "V");  // out of order
}

// True when some key made by appending digits to a prefix of `upper` lies
// between the bounds: not so when, past the end of `lower`, `upper` first
// differs from it by a character below '0'.
bool digits_fit_between(std::string_view lower, std::string_view upper) {
  std::size_t n = 0;
  while (n < upper.size() && (n < lower.size() ? lower[n] : '0') == upper[n]) ++n;
  // For "A" and "A!" the agreement ends at n = 1, where lower is used up and '!' is below '0': the
  // answer is false.
  return !(n < upper.size() && n >= lower.size() && upper[n] < '0');
}

TEST(RankHostileKeys, ArbitraryBytesGiveAKeyBetweenWheneverOneFits) {
  constexpr std::uint64_t kSeed = 0xb17e5ULL;
  SeededRandom random(kSeed);
  for (int round = 0; round < 50000; ++round) {
    std::string lower, upper;
    for (std::string* key : {&lower, &upper}) {
      const std::size_t length = random.below(6);
      for (std::size_t i = 0; i < length; ++i) key->push_back(static_cast<char>(random.below(256)));
    }
    const std::optional<std::string_view> up =
        upper.empty() ? std::nullopt : std::optional<std::string_view>(upper);
    const std::string mid = midpoint(lower, up);
    const std::string key = between(lower, up, random);
    const auto where = [&] {
      return testing::Message() << "seed " << kSeed << " round " << round;
    };
    // These two checks hold for bounds in any order; the position of the key is checked only under
    // the conditions below.
    ASSERT_FALSE(key.empty()) << where();
    ASSERT_LE(mid.size(), std::max(lower.size(), upper.size()) + 1) << where();

    const bool ordered = !up || lower < upper;
    // An upper bound ending in '0' may leave no room: no digit key lies between "A" and "A0".
    const bool ends_ok = !ends_in_zero(lower) && !ends_in_zero(upper);
    if (ordered && ends_ok && (!up || digits_fit_between(lower, upper))) {
      ASSERT_TRUE(key > lower && (!up || key < upper)) << where();
    }
  }
}

}  // namespace
}  // namespace tovlane::rank
