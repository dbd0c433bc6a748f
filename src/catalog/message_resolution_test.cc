/*
 * Tests resolution against a single catalog, compiled and loaded once, with outputs chosen to
 * reach each path: constant text, attributes, locale fallback, typed and scalar parameters,
 * placeable limits and many Slots. The tests cover argument parsing, resolved texts and facts, and
 * every error code in the order the checks run. Rich resolution is tested for how it cuts text at
 * Slot markers, detects marker collisions and fails when no randomness is available.
 * split_rich_text is also compared with a simple search over thousands of seeded random marker
 * tables.
 */
#include "catalog/message_resolution.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "catalog/catalog_test_support.h"
#include "catalog/rich_resolution.h"
#include "common/sha256.h"

namespace dravo::i18n {
namespace {

std::string id(int n) {
  // The number is zero-padded to 20 digits, so id(7) is "dravo-" followed by nineteen zeros and 7,
  // 26 characters in all.
  std::string digits = std::to_string(n);
  return "dravo-" + std::string(20 - digits.size(), '0') + digits;
}

std::string many_placeables(int n) {
  std::string text = id(6) + " =";
  // Each repeat adds one placeable that uses the same argument $x. With n = 100 the output still
  // formats; with n = 101 it fails.
  for (int i = 0; i < n; ++i) text += " { DRAVO_TEXT($x) }";
  return text + "\n";
}

// " { SLOT($s0) } and { SLOT($s1) } and ... { DRAVO_TEXT($who) }": n Slots
// and one argument.
std::string slot_list(int n) {
  std::string text;
  // For example, n = 2 gives " { SLOT($s0) } and { SLOT($s1) } and { DRAVO_TEXT($who) }".
  for (int i = 0; i < n; ++i) text += " { SLOT($s" + std::to_string(i) + ") } and";
  return text + " { DRAVO_TEXT($who) }\n";
}

// One catalog for all resolution tests.
const CatalogRuntime& runtime() {
  // The runtime is built once and then shared by every test. A load failure is recorded with
  // ADD_FAILURE.
  static const CatalogRuntime* loaded = [] {
    CompileResult result;
    result.formats.number["plain"] = {};
    result.artifacts["en"] =
        id(1) + " = Hello, { DRAVO_TEXT($name) }!\n" +
        id(2) + " = { DRAVO_PLURAL($count) ->\n    [one] one item\n   *[other] { NUMBER($count, profile: \"plain\") } items\n}\n" +
        id(3) + " = Read { SLOT($link) } or { SLOT($link) }, { DRAVO_TEXT($who) }\n" +
        id(4) + " = { DRAVO_PLURAL($n) ->\n    [one] just { SLOT($a) }\n   *[other] { SLOT($b) }{ SLOT($a) }\n}\n" +
        id(5) + " = { DRAVO_TEXT($d) } { DRAVO_TEXT($t) } { DRAVO_TEXT($s) }\n" +
        many_placeables(100) + id(7) + " = Plain\n" + id(8) + " = { DRAVO_TEXT($v) }\n" +
        id(9) + " =" + many_placeables(101).substr(id(6).size() + 2) + id(10) + " =" + slot_list(90);
    auto& en = result.manifest["en"];
    using testing::entry_for;
    en["hello"] = entry_for("en", id(1), {{"name", "str"}});
    // The key "hello.title" is the output id that message "hello" with attribute "title" resolves
    // to, and its text has no parameters.
    en["hello.title"] = entry_for("en", id(7));
    en["items"] = entry_for("en", id(2), {{"count", "int"}});
    en["rich"] = entry_for("en", id(3), {{"link", "Slot"}, {"who", "scalar"}});
    en["choice"] = entry_for("en", id(4), {{"a", "Slot"}, {"b", "Slot"}, {"n", "int"}});
    // Names are given out of order here; the contract keeps them sorted, so "t" is checked after
    // "s".
    en["typed"] = entry_for("en", id(5), {{"d", "Decimal"}, {"s", "scalar"}, {"t", "datetime"}});
    en["hundred"] = entry_for("en", id(6), {{"x", "str"}});
    en["over"] = entry_for("en", id(9), {{"x", "str"}});
    // The lower-case "decimal" is not a source type that the resolution accepts, so this output
    // exercises I18N_ARGUMENT_TYPE_UNSUPPORTED.
    en["odd"] = entry_for("en", id(8), {{"v", "decimal"}});
    en["plain"] = entry_for("en", id(7));
    StringMap slots;
    // This adds 90 Slot parameters, s0 to s89, alongside the one str parameter "who".
    for (int i = 0; i < 90; ++i) slots["s" + std::to_string(i)] = "Slot";
    slots["who"] = "str";
    en["slots"] = entry_for("en", id(10), slots);
    // The en-GB output points at the "en" bundle, so resolving it reports a fallback.
    result.manifest["en-GB"]["hello"] = entry_for("en", id(1), {{"name", "str"}});
    auto loaded = load_compiled_artifact(testing::sealed_text(result));
    if (!loaded) ADD_FAILURE() << loaded.error().message;
    return new CatalogRuntime(std::move(*loaded));
  }();
  return *loaded;
}

std::string str_arg(std::string_view name, std::string_view value) {
  // The name and value are inserted verbatim with no escaping. A value can therefore carry its own
  // JSON escapes, as the bidi case's \\n does.
  return "{\"" + std::string(name) + "\":{\"type\":\"str\",\"value\":\"" + std::string(value) + "\"}}";
}

TEST(ParseMessageArgsTest, Forms) {
  // This covers both forms. The repeated "a", given with its fields reversed, replaces the first
  // one.
  auto args = parse_message_args(R"( {"a":{"type":"str","value":"1"},"b":["int","5"],"a":{"value":"2","type":"str"}} )");
  ASSERT_TRUE(args) << args.error().message();
  EXPECT_EQ(*args, (MessageArgs{{"a", {"str", "2"}}, {"b", {"int", "5"}}}));
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  const Case cases[] = {
      {"[]", "invalid type: sequence, expected a map"},
      {R"({"a":5})", "expected struct TaggedArg"},
      {R"({"a":["int"]})", "invalid length 1, expected struct TaggedArg with 2 elements"},
      {R"({"a":["int","5","x"]})", "trailing characters"},
      {R"({"a":{"type":"int"}})", "missing field `value`"},
      {R"({"a":{"type":"int","type":"int","value":"1"}})", "duplicate field `type`"},
      {R"({"a":{"type":"int","value":"1","kind":"x"}})", "unknown field `kind`, expected `type` or `value`"},
      {R"({} x)", "trailing characters"},
  };
  // Only a substring of each message is checked, because the reader may append a position.
  for (const Case& c : cases) {
    auto parsed = parse_message_args(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_NE(parsed.error().message().find(c.error), std::string::npos) << parsed.error().message();
  }
}

TEST(ResolveMessageTest, FormatsAndReportsTheSelection) {
  auto hello = resolve_message(runtime(), "en", "hello", str_arg("name", "Ann"), std::nullopt);
  ASSERT_TRUE(hello) << hello.error().message;
  // The argument comes back wrapped in U+2068 and U+2069.
  EXPECT_EQ(hello->text, "Hello, \u2068Ann\u2069!");
  EXPECT_FALSE(hello->used_fallback);
  EXPECT_EQ(*write_resolved_message_json(*hello),
            "{\"text\":\"Hello, \u2068Ann\u2069!\",\"requested_locale\":\"en\",\"selected_locale\":\"en\","
            "\"owner\":\"app\",\"owner_source_locale\":\"en\",\"selected_layer\":\"base\","
            "\"selected_path\":\"app/en.ftl\",\"used_fallback\":false}");
  auto fallback = resolve_message(runtime(), "en-GB", "hello", str_arg("name", "A"), std::nullopt);
  ASSERT_TRUE(fallback);
  EXPECT_TRUE(fallback->used_fallback);
  EXPECT_EQ(fallback->requested_locale, "en-GB");
  EXPECT_EQ(fallback->selected_locale, "en");

  auto items = [](std::string_view count) {
    return resolve_message(runtime(), "en", "items",
                           "{\"count\":{\"type\":\"int\",\"value\":\"" + std::string(count) + "\"}}",
                           std::nullopt);
  };
  EXPECT_EQ(items("1")->text, "one item");
  EXPECT_EQ(items("12345")->text, "\u206812,345\u2069 items");
  // The attribute "title" selects output "hello.title". Its text is constant, and the "{}"
  // arguments take the shortcut.
  EXPECT_EQ(resolve_message(runtime(), "en", "hello", "{}", "title")->text, "Plain");
  // "-0" passes as a decimal literal, although it fails as an int below. The scalar "s" accepts
  // "decimal" as its wire type.
  EXPECT_EQ(resolve_message(runtime(), "en", "typed",
                            R"({"d":{"type":"decimal","value":"-0"},"t":{"type":"datetime","value":"2024-01-01T00:00Z"},)"
                            R"("s":{"type":"decimal","value":"1.5"}})",
                            std::nullopt)
                ->text,
            "\u2068-0\u2069 \u20682024-01-01T00:00Z\u2069 \u20681.5\u2069");
  EXPECT_TRUE(resolve_message(runtime(), "en", "hundred", str_arg("x", "x"), std::nullopt));
}

TEST(ResolveMessageTest, Failures) {
  struct Case {
    std::string_view locale, message_id;
    std::string args;
    std::optional<std::string_view> attribute;
    std::string_view code;
    std::string message;
  };
  auto typed = [](std::string_view d, std::string_view t, std::string_view s) {
    return "{\"d\":{\"type\":\"" + std::string(d) + "\",\"value\":\"1\"},\"t\":{\"type\":\"datetime\",\"value\":\"" +
           std::string(t) + "\"},\"s\":{\"type\":\"" + std::string(s) + "\",\"value\":\"x\"}}";
  };
  // The cases follow the documented check order. Malformed args like "{" still give
  // I18N_OUTPUT_MISSING, because the output is looked up before any arguments are read.
  const Case cases[] = {
      {"fr", "hello", "{}", std::nullopt, "I18N_OUTPUT_MISSING", "no compiled output \"hello\" for \"fr\""},
      {"EN", "hello", "{}", std::nullopt, "I18N_OUTPUT_MISSING", "no compiled output \"hello\" for \"EN\""},
      {"en", "hello", "{", "", "I18N_OUTPUT_MISSING", "no compiled output \"hello.\" for \"en\""},
      {"en", "hello", "[]", std::nullopt, "I18N_ARGUMENT_JSON", "invalid message args: invalid type: sequence, expected a map at line 1 column 1"},
      {"en", "items", "{}", std::nullopt, "I18N_ARGUMENT_SET", "message \"items\" expected args {\"count\"}, got {}"},
      {"en", "items", R"({"count":["decimal","1"]})", std::nullopt, "I18N_ARGUMENT_TAG",
       "$count expects wire type \"int\", got \"decimal\""},
      {"en", "items", R"({"count":["int","007"]})", std::nullopt, "I18N_ARGUMENT_VALUE", "$count has an invalid int wire value"},
      {"en", "items", R"({"count":["int","-0"]})", std::nullopt, "I18N_ARGUMENT_VALUE", "$count has an invalid int wire value"},
      {"en", "hello", str_arg("name", "a\u202Eb\\n"), std::nullopt, "I18N_ARGUMENT_BIDI",
       "$name contains a prohibited bidi-control character"},
      {"en", "hello", str_arg("name", "a\u2029"), std::nullopt, "I18N_ARGUMENT_PARAGRAPH", "$name contains a paragraph boundary"},
      {"en", "typed", typed("decimal", "2024-01-01", "str"), std::nullopt, "I18N_ARGUMENT_VALUE",
       "$t has an invalid datetime wire value"},
      {"en", "typed", typed("decimal", "2024-01-01T00:00Z", "slot"), std::nullopt, "I18N_ARGUMENT_TAG",
       "$s expects a safe scalar wire type, got \"slot\""},
      {"en", "typed", R"({"d":["decimal","1"],"t":["datetime","T-"],"s":["int","1.5"]})", std::nullopt,
       "I18N_ARGUMENT_VALUE", "$s has an invalid scalar wire value"},
      {"en", "odd", R"({"v":["decimal","1"]})", std::nullopt, "I18N_ARGUMENT_TYPE_UNSUPPORTED",
       "unsupported source type \"decimal\" for $v"},
      {"en", "over", str_arg("x", "x"), std::nullopt, "I18N_FORMAT",
       "message format failed: [FormatError { kind: TooManyPlaceables, id: \"\" }]"},
  };
  for (const Case& c : cases) {
    auto resolved = resolve_message(runtime(), c.locale, c.message_id, c.args, c.attribute);
    // Each case must fail, with the exact code and message it lists.
    ASSERT_FALSE(resolved) << c.message;
    EXPECT_EQ(resolved.error().code, c.code) << c.message;
    EXPECT_EQ(resolved.error().message, c.message);
  }
}

// A random source that gives the bytes 0, 1, 2, ... on every draw.
std::expected<void, std::string> counting_bytes(std::span<uint8_t> out) {
  // Every draw gives the same bytes, so a test can compute the marker a call will use before
  // making it.
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i);
  return {};
}

TEST(RichResolutionTest, CutsTheTextAtTheMarkers) {
  // The value looks like a marker prefix but is not a drawn marker, so it comes through as plain
  // isolated text.
  auto rich = resolve_rich_json(runtime(), "en", "rich", R"({"who":["str","__DRAVO_SLOT_x__"]})",
                                R"(["link"])", std::nullopt);
  ASSERT_TRUE(rich) << rich.error().message;
  EXPECT_EQ(*rich,
            "{\"segments\":[{\"type\":\"text\",\"value\":\"Read \"},{\"type\":\"slot\",\"name\":\"link\"},"
            "{\"type\":\"text\",\"value\":\" or \"},{\"type\":\"slot\",\"name\":\"link\"},"
            "{\"type\":\"text\",\"value\":\", \u2068__DRAVO_SLOT_x__\u2069\"}],\"requested_locale\":\"en\","
            "\"selected_locale\":\"en\",\"owner\":\"app\",\"owner_source_locale\":\"en\","
            "\"selected_layer\":\"base\",\"selected_path\":\"app/en.ftl\",\"used_fallback\":false}");
  // Markers never reach the result: a second call gives the same text.
  EXPECT_EQ(*rich, *resolve_rich_json(runtime(), "en", "rich", R"({"who":["str","__DRAVO_SLOT_x__"]})",
                                      R"(["link","link"])", std::nullopt));

  // When the plural picks [other], the two Slots sit side by side. The cut produces no empty text
  // segment between them.
  auto adjacent = resolve_rich_json(runtime(), "en", "choice", R"({"n":["int","2"]})", R"(["b","a"])",
                                    std::nullopt);
  ASSERT_TRUE(adjacent) << adjacent.error().message;
  EXPECT_TRUE(adjacent->starts_with(
      "{\"segments\":[{\"type\":\"slot\",\"name\":\"b\"},{\"type\":\"slot\",\"name\":\"a\"}],"));

  // An output without Slots or arguments gives a single text segment.
  auto plain = resolve_rich_json(runtime(), "en", "plain", "{}", "[]", std::nullopt);
  EXPECT_TRUE(plain->starts_with("{\"segments\":[{\"type\":\"text\",\"value\":\"Plain\"}],"));
}

TEST(RichResolutionTest, Failures) {
  struct Case {
    std::string_view message_id;
    std::string_view args, slots;
    std::string_view code;
    std::string message;
  };
  // The cases follow the rich check order: output lookup, Slot-name JSON, Slot set, argument JSON,
  // collisions with arguments, argument set, and finally Slots missing from the text. Messages are
  // compared by prefix because reader details can follow.
  const Case cases[] = {
      {"nope", "{", "{", "I18N_OUTPUT_MISSING", "no compiled output \"nope\" for \"en\""},
      {"rich", "{", "{}", "I18N_SLOT_NAMES_JSON", "invalid Slot-name set: invalid type: map, expected a sequence at line 1 column 1"},
      {"rich", "{", "null", "I18N_SLOT_NAMES_JSON", "invalid Slot-name set: invalid type: null, expected a sequence"},
      {"rich", "{", "[1]", "I18N_SLOT_NAMES_JSON", "invalid Slot-name set: invalid type: integer `1`, expected a string"},
      {"rich", "{", "[] []", "I18N_SLOT_NAMES_JSON", "invalid Slot-name set: trailing characters"},
      {"rich", "{", "[\"link\",\"x\"]", "I18N_SLOT_SET", "message \"rich\" expected Slots {\"link\"}, got {\"link\", \"x\"}"},
      {"rich", "{", "[\"link\"]", "I18N_ARGUMENT_JSON", "invalid message args: "},
      {"rich", R"({"link":["slot","__DRAVO_SLOT__"],"who":["str","x"]})", "[\"link\"]",
       "I18N_SLOT_ARGUMENT_COLLISION", "Slot names must not also appear in scalar message arguments"},
      {"rich", "{}", "[\"link\"]", "I18N_ARGUMENT_SET", "message \"rich\" expected args {\"link\", \"who\"}, got {\"link\"}"},
      {"choice", R"({"n":["int","1"]})", "[\"a\",\"b\"]", "I18N_REQUIRED_SLOT_MISSING",
       "resolved rich message omitted required Slot $b"},
  };
  for (const Case& c : cases) {
    auto rich = resolve_rich_json(runtime(), "en", c.message_id, c.args, c.slots, std::nullopt);
    ASSERT_FALSE(rich) << c.message;
    EXPECT_EQ(rich.error().code, c.code) << c.message;
    EXPECT_TRUE(rich.error().message.starts_with(c.message)) << rich.error().message;
  }
}

TEST(RichResolutionTest, MarkersAvoidCollisionsAndReportTheSource) {
  std::array<uint8_t, 16> bytes;
  counting_bytes(bytes);
  // The marker is the Slot prefix, the hex of the 16 drawn bytes, "_", the SHA-256 hex of the Slot
  // name, and then "__".
  std::string marker = make_slot_marker(bytes, "link");
  EXPECT_EQ(marker.size(), kSlotMarkerSize);
  EXPECT_EQ(marker, "__DRAVO_SLOT_000102030405060708090a0b0c0d0e0f_" + sha256_hex("link") + "__");
  // The argument contains the exact marker that the counting source will draw for "link", so the
  // call fails.
  auto collided = resolve_rich_json(runtime(), "en", "rich",
                                    "{\"who\":[\"str\",\"x" + marker + "\"]}", R"(["link"])",
                                    std::nullopt, counting_bytes);
  ASSERT_FALSE(collided);
  EXPECT_EQ(collided.error().code, "I18N_SLOT_MARKER_COLLISION");

  // When the random source fails, its message is passed through after a fixed prefix.
  auto broken = resolve_rich_json(runtime(), "en", "rich", R"({"who":["str","x"]})", R"(["link"])",
                                  std::nullopt, [](std::span<uint8_t>) -> std::expected<void, std::string> {
                                    return std::unexpected("no entropy");
                                  });
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message, "could not create a Slot marker: no entropy");

  std::array<uint8_t, 32> drawn{};
  ASSERT_TRUE(os_random_bytes(drawn));
  EXPECT_NE(drawn, (std::array<uint8_t, 32>{}));
}

TEST(RichResolutionTest, SplitPrefersTheEarliestThenTheSmallerName) {
  // a and b share the marker "<A>". On a tie the smaller name takes the match, so b is never met
  // and the cut fails.
  MarkerTable markers = {{"a", "<A>"}, {"b", "<A>"}, {"c", "<C>"}};
  auto segments = split_rich_text("x<C><A>", markers);
  ASSERT_FALSE(segments);  // b never wins a tie against a
  EXPECT_EQ(segments.error().message, "resolved rich message omitted required Slot $b");
  markers.erase("b");
  // Without b, the text is cut in order: "x", then c, then a, then "y".
  segments = split_rich_text("x<C><A>y", markers);
  ASSERT_TRUE(segments);
  EXPECT_EQ(*segments, (std::vector<RichSegment>{{false, "x"}, {true, "c"}, {true, "a"}, {false, "y"}}));
  EXPECT_TRUE(split_rich_text("", {})->empty());
}

// The cut as written first: at each step every marker searched for from
// the start of what is left, the earliest taken, the smaller name on a tie.
I18nResult<std::vector<RichSegment>> split_by_search(std::string_view text, const MarkerTable& markers) {
  std::vector<RichSegment> segments;
  std::set<std::string> met;
  while (!text.empty()) {
    size_t best = std::string_view::npos;
    const std::pair<const std::string, std::string>* chosen = nullptr;
    for (const auto& entry : markers) {
      const size_t at = text.find(entry.second);
      // The strict < keeps the first match in map order, which is the smaller name, on a tie. A
      // miss returns npos and is never chosen.
      if (at < best) best = at, chosen = &entry;
    }
    if (!chosen) {
      segments.push_back({false, std::string(text)});
      break;
    }
    if (best > 0) segments.push_back({false, std::string(text.substr(0, best))});
    segments.push_back({true, chosen->first});
    met.insert(chosen->first);
    text.remove_prefix(best + chosen->second.size());
  }
  for (const auto& [name, marker] : markers)
    if (!met.contains(name))
      return std::unexpected(i18n_error("I18N_REQUIRED_SLOT_MISSING",
                                        "resolved rich message omitted required Slot $" + name));
  return segments;
}

// Seeded tables of markers (with and without the Slot marker prefix, some
// equal, some the start of others) and texts made of them, the prefix
// alone and other bytes: the cut is the one a search from every place gives.
TEST(RichResolutionTest, SplitMatchesASearchFromEveryPlace) {
  // The seed is fixed, so a failing round can be reproduced.
  std::mt19937 random(20261215);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  auto bytes = [&](size_t most) {
    std::string text;
    // The alphabet "ab_<" produces near-misses and partial markers that overlap the real ones.
    for (size_t i = 0, n = pick(most + 1); i < n; ++i) text += "ab_<"[pick(4)];
    return text;
  };
  for (int round = 0; round < 3000; ++round) {
    MarkerTable markers;
    // Prefixed markers of many lengths, of one length as drawn markers are
    // (some equal, each made of the 17 digits of a few kinds), or others.
    const size_t kind = pick(3);
    // The first 1000 rounds use at most 6 markers and later rounds up to 40. Names are drawn from
    // s0 to s59, so a repeated name overwrites its earlier marker.
    for (size_t i = 0, n = 1 + pick(round < 1000 ? 6 : 40); i < n; ++i) {
      std::string marker = "<" + bytes(3);
      if (kind == 0) marker = std::string(kSlotMarkerPrefix) + bytes(2);
      if (kind == 1) {
        marker = std::string(kSlotMarkerPrefix);
        // Only digits 0 and 9 can be "b", each with odds of one in four; all others are "a". Many
        // markers are therefore equal or nearly so.
        for (int digit = 0; digit < 17; ++digit) marker += "ab"[pick(2) * pick(2) * (digit % 9 == 0)];
        // In a quarter of these markers the last digit becomes "_", which makes one marker the
        // start of others.
        if (pick(4) == 0) marker.back() = '_';
      }
      markers["s" + std::to_string(pick(60))] = marker;
    }
    // The prefix alone is one of the parts used to build texts, so texts contain prefixes that
    // start no marker.
    std::vector<std::string> parts = {std::string(kSlotMarkerPrefix)};
    for (const auto& entry : markers) parts.push_back(entry.second);
    std::string text;
    for (size_t i = 0, n = pick(3 * markers.size() + 4); i < n; ++i)
      text += pick(3) ? parts[pick(parts.size())] : bytes(3);
    auto cut = split_rich_text(text, markers);
    auto searched = split_by_search(text, markers);
    // The two cuts must agree on success or failure, and then on the segments or the error
    // message.
    ASSERT_EQ(cut.has_value(), searched.has_value()) << text;
    if (cut) {
      EXPECT_EQ(*cut, *searched) << text;
    } else {
      EXPECT_EQ(cut.error().message, searched.error().message) << text;
    }
  }
}

TEST(RichResolutionTest, ManySlotsEachInItsPlace) {
  std::string names = "[";
  // The Slot names are listed from 89 down to 0. The segments still follow the order of the text,
  // s0 to s89.
  for (int i = 89; i >= 0; --i) names += "\"s" + std::to_string(i) + (i ? "\"," : "\"]");
  const std::string args = R"({"who":["str","w"]})";
  auto rich = resolve_rich_json(runtime(), "en", "slots", args, names, std::nullopt);
  ASSERT_TRUE(rich) << rich.error().message;
  std::string expected = "{\"segments\":[";
  for (int i = 0; i < 90; ++i) {
    expected += "{\"type\":\"slot\",\"name\":\"s" + std::to_string(i) + "\"},";
    expected += std::string("{\"type\":\"text\",\"value\":\" and") + (i < 89 ? " \"}," : " \u2068w\u2069\"}");
  }
  EXPECT_TRUE(rich->starts_with(expected + "],")) << *rich;

  // Every draw gives the same bytes: an argument that holds the marker of
  // one Slot leaves no marker to draw for it; one that holds the prefix
  // alone does not.
  const std::string taken = make_slot_marker(std::array<uint8_t, 16>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                                                                     12, 13, 14, 15},
                                             "s57");
  auto collided = resolve_rich_json(runtime(), "en", "slots", R"({"who":["str","x)" + taken + R"(y"]})",
                                    names, std::nullopt, counting_bytes);
  ASSERT_FALSE(collided);
  EXPECT_EQ(collided.error().code, "I18N_SLOT_MARKER_COLLISION");
  // Only the first 60 characters of that marker are sent, so no whole marker occurs and the call
  // succeeds.
  auto near = resolve_rich_json(runtime(), "en", "slots", R"({"who":["str","x)" + taken.substr(0, 60) + R"("]})",
                                names, std::nullopt, counting_bytes);
  EXPECT_TRUE(near) << near.error().message;
}

TEST(RichResolutionTest, WrittenArgsReadBack) {
  // The name contains a quote and the value contains an isolate and a newline. parse_message_args
  // checks no values, so both round-trip unchanged.
  MessageArgs args = {{"a\"b", {"str", "\u2068x\n"}}, {"z", {"slot", "m"}}};
  EXPECT_EQ(parse_message_args(*write_message_args_json(args)), args);
  EXPECT_EQ(*write_message_args_json({}), "{}");
}

}  // namespace
}  // namespace dravo::i18n
