/*
 * Tests the Unicode 17 property predicates and the name lookup in three ways: hand-picked code
 * points with known answers, structural checks on the generated range tables, and full sweeps over
 * the code space compared with ICU. ICU may carry an older Unicode version, so its characters that
 * are unassigned there are skipped and a bounded number of disagreements is allowed. Name tests
 * cover ICU's names, the alias table and the derived Hangul and CJK names.
 */
#include "common/unicode17.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string_view>
#include <utility>

#include "common/unicode17_tables.h"

namespace dravo::unicode17 {
namespace {

// Each row gives the expected printable and Grapheme_Extend answers for one code value.
TEST(Unicode17, KnownCharacters) {
  struct Case {
    char32_t c;
    bool printable;
    bool grapheme_extend;
  };
  // The rows include values past U+10FFFF and the largest char32_t, so both predicates must return
  // false outside the code space rather than index past a table.
  const Case cases[] = {
      {U' ', true, false},       {U'a', true, false},       {0x00, false, false},
      {0x1B, false, false},      {0x7F, false, false},      {0xA0, false, false},
      {0xAD, false, false},      {0xE9, true, false},       {0x0301, true, true},
      {0x200B, false, false},    {0x200C, false, true},     {0x2028, false, false},
      {0x2029, false, false},    {0x3000, false, false},    {0x4E2D, true, false},
      {0xD800, false, false},    {0xE000, false, false},    {0xFE0F, true, true},
      {0xFEFF, false, false},    {0x1F600, true, false},    {0xE0001, false, false},
      {0xE0100, true, true},     {0x10FFFD, false, false},  {0x110000, false, false},
      {0xFFFFFFFF, false, false},
      // Changed after Unicode 15: U+0CC0 became Grapheme_Extend, U+088F
      // was assigned in 17.0, U+0890 is a format character.
      {0x0CC0, true, true},      {0x088F, true, false},     {0x0890, false, false},
  };
  for (const Case& c : cases) {
    // char32_t cannot be streamed as a number, so it is cast to unsigned and printed in hex to
    // name the failing code point.
    EXPECT_EQ(is_printable(c.c), c.printable) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(is_grapheme_extend(c.c), c.grapheme_extend) << std::hex << static_cast<unsigned>(c.c);
  }
}

// Underscore and digits may continue an identifier but not start one, and a combining mark is
// accepted only after the start.
TEST(Unicode17, Identifiers) {
  EXPECT_TRUE(is_xid_start(U'a'));
  EXPECT_TRUE(is_xid_start(U'Z'));
  EXPECT_FALSE(is_xid_start(U'_'));
  EXPECT_FALSE(is_xid_start(U'1'));
  EXPECT_TRUE(is_xid_continue(U'_'));
  EXPECT_TRUE(is_xid_continue(U'1'));
  EXPECT_TRUE(is_xid_start(0x00E9));
  EXPECT_TRUE(is_xid_continue(0x0301));
  EXPECT_FALSE(is_xid_start(0x0301));
  EXPECT_FALSE(is_xid_continue(U'-'));
  EXPECT_FALSE(is_xid_continue(0x110000));
}

// The ID classes (JavaScript) and the XID classes (the grammar) come from
// one table: they differ only where NFKC changes a character.
TEST(Unicode17, IdAndXidClasses) {
  struct Case {
    char32_t c;
    bool id_start, xid_start, id_continue, xid_continue;
  };
  // A row with ID true and XID false marks a character that NFKC changes; the last rows check
  // recently assigned characters and a value past the code space.
  const Case cases[] = {
      {U'a', true, true, true, true},
      {U'1', false, false, true, true},
      {U'$', false, false, false, false},
      {0x037A, true, false, true, false},   // GREEK YPOGEGRAMMENI
      {0x0E33, true, false, true, true},    // THAI SARA AM
      {0x309B, true, false, true, false},   // KATAKANA-HIRAGANA VOICED SOUND MARK
      {0xFF9E, true, false, true, true},    // HALFWIDTH KATAKANA VOICED SOUND MARK
      {0x2E2F, false, false, false, false}, // VERTICAL TILDE: Pattern_Syntax
      {0x10D50, true, true, true, true},    // Unicode 16
      {0x2EBF0, true, true, true, true},    // Unicode 15.1
      {0x323B0, true, true, true, true},    // Unicode 17
      {0x110000, false, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_id_start(c.c), c.id_start) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(is_xid_start(c.c), c.xid_start) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(is_id_continue(c.c), c.id_continue) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(is_xid_continue(c.c), c.xid_continue) << std::hex << static_cast<unsigned>(c.c);
  }
}

// Each table must be non-empty, with every range inside the code space and starting at least two
// past the previous range's end. For example {0x10,0x1F} followed by {0x21,...} passes, while
// {0x20,...} fails because touching ranges should have been one.
TEST(Unicode17, TablesAreSortedAndDisjoint) {
  for (auto table : {tables::kNotPrintable, tables::kGraphemeExtend, tables::kIdStart,
                     tables::kIdNotXidStart, tables::kIdContinue, tables::kIdNotXidContinue}) {
    // An empty table stops the test here, since the index loop below would then check nothing.
    ASSERT_FALSE(table.empty());
    for (std::size_t i = 0; i < table.size(); ++i) {
      EXPECT_LE(table[i].first, table[i].last);
      EXPECT_LE(table[i].last, 0x10FFFFu);
      if (i > 0) {
        EXPECT_GT(table[i].first, table[i - 1].last + 1);
      }
    }
  }
}

// ICU carries an older Unicode version. Between the two, characters get
// assigned and a few properties change; everything ICU already knew must
// agree except a small set of property changes.
TEST(Unicode17, AgreesWithIcuWhereIcuKnowsTheCharacter) {
  // Counts code points where at least one of the six predicates differs from ICU; a code point
  // counts once however many differ.
  int changed = 0;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    const int8_t category = u_charType(c);
    if (category == U_UNASSIGNED) {
      continue;  // Possibly assigned since; nothing to compare.
    }
    // Printable is rebuilt from the general category: the ASCII space is printable, and every
    // other control, format, surrogate, private-use or separator character is not.
    const bool icu_printable = c == 0x20 || !(category == U_CONTROL_CHAR ||
                                               category == U_FORMAT_CHAR ||
                                               category == U_SURROGATE ||
                                               category == U_PRIVATE_USE_CHAR ||
                                               category == U_LINE_SEPARATOR ||
                                               category == U_PARAGRAPH_SEPARATOR ||
                                               category == U_SPACE_SEPARATOR);
    const bool icu_extend = u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND);
    if (icu_printable != is_printable(c) || icu_extend != is_grapheme_extend(c) ||
        static_cast<bool>(u_hasBinaryProperty(c, UCHAR_XID_START)) != is_xid_start(c) ||
        static_cast<bool>(u_hasBinaryProperty(c, UCHAR_XID_CONTINUE)) != is_xid_continue(c) ||
        static_cast<bool>(u_hasBinaryProperty(c, UCHAR_ID_START)) != is_id_start(c) ||
        static_cast<bool>(u_hasBinaryProperty(c, UCHAR_ID_CONTINUE)) != is_id_continue(c)) {
      ++changed;
    }
  }
  // The bound leaves room for properties changed since ICU's version while still catching a broken
  // table.
  EXPECT_LT(changed, 100);
}

// Every name ICU knows names the same character here, except the derived
// names CPython does not know (TANGUT IDEOGRAPH-...) and the lowercase forms
// ICU accepts and CPython does not.
TEST(Unicode17, NamesAgreeWithIcu) {
  int compared = 0;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    char name[128];
    UErrorCode status = U_ZERO_ERROR;
    // Characters with no name give length 0; those and lookup failures are skipped.
    const int32_t length = u_charName(c, U_UNICODE_CHAR_NAME, name, sizeof name, &status);
    if (U_FAILURE(status) || length == 0) continue;
    const std::string_view text(name, static_cast<size_t>(length));
    // Derived Tangut names must be rejected rather than counted.
    if (text.starts_with("TANGUT IDEOGRAPH-")) {
      EXPECT_EQ(code_point_of_name(text), -1) << text;
      continue;
    }
    EXPECT_EQ(code_point_of_name(text), c) << text;
    ++compared;
  }
  // Guards against a sweep that silently compares almost nothing.
  EXPECT_GT(compared, 140000);
}

TEST(Unicode17, EveryAliasNamesItsCharacter) {
  for (const tables::NameAlias& alias : tables::kNameAliases) {
    EXPECT_EQ(code_point_of_name(alias.name), static_cast<int32_t>(alias.code_point))
        << alias.name;
  }
}

// Hangul and CJK names are matched case-sensitively. CJK hex takes four or five uppercase digits
// but not six, and must fall in a CJK range. The embedded NUL case shows the whole view is
// compared, not just up to the NUL.
TEST(Unicode17, DerivedNamesFollowCPython) {
  const std::pair<std::string_view, int32_t> cases[] = {
      {"HANGUL SYLLABLE GAGG", 0xAC02}, {"HANGUL SYLLABLE A", 0xC544},
      {"HANGUL SYLLABLE ga", -1},       {"hangul syllable GA", -1},
      {"HANGUL SYLLABLE GAX", -1},      {"HANGUL SYLLABLE ", -1},
      {"CJK UNIFIED IDEOGRAPH-4E00", 0x4E00}, {"CJK UNIFIED IDEOGRAPH-04E00", 0x4E00},
      {"CJK UNIFIED IDEOGRAPH-4e00", -1}, {"cjk unified ideograph-4E00", -1},
      {"CJK UNIFIED IDEOGRAPH-A000", -1}, {"CJK UNIFIED IDEOGRAPH-33479", 0x33479},
      {"CJK UNIFIED IDEOGRAPH-004E00", -1}, {"line feed", 0x0A},
      {"", -1}, {std::string_view("LF\0", 3), -1},
  };
  for (const auto& [name, code_point] : cases) {
    EXPECT_EQ(code_point_of_name(name), code_point) << name;
  }
}

}  // namespace
}  // namespace dravo::unicode17
