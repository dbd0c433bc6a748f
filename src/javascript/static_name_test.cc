/*
 * Checks the conversions against known text. The cases cover doubles at the ends of their range
 * and of each notation, BigInt digits in every radix and past the digit limit, and the names of
 * object-literal keys and class members parsed from source.
 */
#include "javascript/static_name.h"

#include <gtest/gtest.h>

#include <limits>

#include "javascript/parser.h"

namespace dravo::javascript {
namespace {

TEST(StaticName, NumbersInShortestDecimal) {
  EXPECT_EQ(number_to_decimal(1), "1");
  EXPECT_EQ(number_to_decimal(0.5), "0.5");
  EXPECT_EQ(number_to_decimal(1e21), "1000000000000000000000");
  EXPECT_EQ(number_to_decimal(1.5e-7), "0.00000015");
  // The sum is not exactly 0.3, and the shortest round-trip digits show the difference.
  EXPECT_EQ(number_to_decimal(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(number_to_decimal(-0.0), "0");
  // The exact binary value would print as 99999999999999991611392. Only the shortest digits,
  // padded with zeros, are expected.
  EXPECT_EQ(number_to_decimal(1e23), "100000000000000000000000");
  EXPECT_EQ(number_to_decimal(123.456), "123.456");
  // The smallest subnormal has digits "5" and exponent -324, so point is -323 and 323 zeros follow
  // "0.".
  EXPECT_EQ(number_to_decimal(5e-324), "0." + std::string(323, '0') + "5");
  // Seventeen digits and exponent 308 put the point at 309, which leaves 292 trailing zeros.
  EXPECT_EQ(number_to_decimal(1.7976931348623157e308), "17976931348623157" + std::string(292, '0'));
  EXPECT_EQ(number_to_decimal(std::numeric_limits<double>::infinity()), "Infinity");
}

TEST(StaticName, BigIntDigits) {
  EXPECT_EQ(bigint_to_decimal("123"), "123");
  EXPECT_EQ(bigint_to_decimal("0x1F"), "31");
  EXPECT_EQ(bigint_to_decimal("0o17"), "15");
  EXPECT_EQ(bigint_to_decimal("0b101"), "5");
  // Twenty hex digits are 2^80 - 1, which spans three limbs of 10^9.
  EXPECT_EQ(bigint_to_decimal("0xFFFFFFFFFFFFFFFFFFFF"), "1208925819614629174706175");
  EXPECT_EQ(bigint_to_decimal("0"), "0");
  EXPECT_EQ(bigint_to_decimal("0x" + std::string(kMaxRadixBigIntDigits + 1, 'f')), std::nullopt);
  // The digit limit applies only to other radices, so a million decimal digits pass straight
  // through.
  EXPECT_EQ(bigint_to_decimal(std::string(1000000, '7'))->size(), 1000000u);
}

TEST(StaticName, PropertyKeys) {
  auto parsed = parse_module(
      "({ a: 0, 'b c': 0, 1.50: 0, 0x10: 0, 10n: 0, [null]: 0, [/x/g]: 0, [`t\\n`]: 0, [`${u}`]: 0, [v]: 0,"
      " 1e21: 0, [\"w\"]() {}, get x() {}, [true]: 0, true: 0 })");
  ASSERT_TRUE(parsed.has_value());
  const Node* object = parsed->program().body_list()[0]->expression()->expression();
  std::vector<std::optional<std::string>> names;
  for (const Node* p : object->properties()) names.push_back(static_key_name(*p));
  // Expected names, in the same order as the properties above. 1.50 reads "1.5" and 0x10 reads
  // "16". [`${u}`], [v] and [true] have no name, while the unbracketed true is an identifier and
  // names "true".
  std::vector<std::optional<std::string>> expected = {
      "a", "b c", "1.5", "16", "10", "null", "/x/g", "t\n", std::nullopt, std::nullopt,
      "1000000000000000000000", "w", "x", std::nullopt, "true"};
  EXPECT_EQ(names, expected);
  auto cls = parse_module("class A { #p = 1; [k] = 2; 'q' = 3 }");
  ASSERT_TRUE(cls.has_value());
  NodeList members = cls->program().body_list()[0]->body()->body_list();
  // The private name #p and the computed [k] have no static name. The string key 'q' has one.
  EXPECT_EQ(static_key_name(*members[0]), std::nullopt);
  EXPECT_EQ(static_key_name(*members[1]), std::nullopt);
  EXPECT_EQ(static_key_name(*members[2]), "q");
}

}  // namespace
}  // namespace dravo::javascript
