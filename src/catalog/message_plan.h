// A message's formatting worked out once, when its catalog is loaded.
//
// Formatting a pattern through the bundle walks the syntax tree on every
// call: it looks functions, messages and terms up by name, resolves the
// terms again, keeps the reference stack and builds a value per placeable.
// For the patterns the catalog compiler writes, all of that depends on the
// catalog alone; only the arguments change from call to call. A MessagePlan
// keeps what is left: literal text (terms and constant references already
// written out), the arguments to show, the function calls to make and the
// selections to take.
//
//   hello = Hello, { DRAVO_TEXT($name) }, welcome to { -brand }!
//   -> text "Hello, ", isolated argument 0, text ", welcome to Dravo!"
//
// build_message_plan takes only patterns whose formatting it can tell cannot
// fail, given arguments that passed the checks of message resolution: every
// variable is a contract parameter, every function is one of the bundle's,
// every reference exists, nothing refers back to itself, a term uses no
// variable, selectors are variables or function calls, and no choice of
// variants writes more placeables than the bundle allows. It answers nothing
// for every other pattern, which the bundle then formats; for the patterns it
// takes, run_message_plan writes exactly what the bundle writes.
#ifndef DRAVO_CATALOG_MESSAGE_PLAN_H_
#define DRAVO_CATALOG_MESSAGE_PLAN_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/compile_result.h"
#include "catalog/pointer_map.h"
#include "fluent/syntax_tree.h"
#include "fluent_runtime/bundle.h"

namespace dravo::i18n {

struct PlanStep;

// A piece of a plan that shows only text and arguments: its literal text,
// or the argument it shows, with or without isolation marks around it. A
// text piece also tells how many code points it holds and the largest of
// them, so that a caller can make the whole text at its final size.
struct PlanPiece {
  static constexpr size_t kText = static_cast<size_t>(-1);
  size_t argument = kText;  // the index in the values, or kText
  bool isolated = false;
  std::string_view text;  // in the plan
  size_t text_length = 0;
  char32_t text_max = 0;
};

class MessagePlan {
 public:
  MessagePlan();
  MessagePlan(MessagePlan&&) noexcept;
  MessagePlan& operator=(MessagePlan&&) noexcept;
  ~MessagePlan();

  // The whole text, when the pattern shows no argument and calls nothing.
  const std::string* constant_text() const;
  // Bytes of literal text written outside selections: with the arguments'
  // sizes, what most calls write.
  size_t literal_bytes() const { return literal_bytes_; }
  // True when the plan shows only text and arguments: then pieces() is
  // what run_message_plan writes, in order.
  bool flat() const { return flat_; }
  std::span<const PlanPiece> pieces() const {
    return piece_count_ == 1 ? std::span<const PlanPiece>(&one_piece_, 1) : pieces_;
  }

 private:
  friend struct PlanBuilder;
  friend class MessagePlanner;
  friend void run_message_plan(const MessagePlan&, std::span<const std::string_view>, std::string&);

  // Makes the plan one of `pieces` (those of steps_, which it drops): a
  // load makes a plan for each of tens of thousands of messages, nearly
  // all flat, and each block a plan holds is one more to free one by one
  // when the catalog goes.
  void keep_pieces(std::span<const PlanPiece> pieces);
  // Points the text pieces into texts_, where their texts lie in order.
  void point_pieces_into_texts();

  std::vector<PlanStep> steps_;  // none in a flat plan
  size_t literal_bytes_ = 0;
  // The pieces of a flat plan: a single one in place, more in pieces_.
  // Their texts lie side by side in texts_, so that a call that writes them
  // reads one block; a short texts_ lies inside the plan, so a move points
  // the pieces again.
  std::vector<PlanPiece> pieces_;
  PlanPiece one_piece_;
  size_t piece_count_ = 0;
  std::string texts_;
  bool flat_ = false;
};

// Where the message and term references of bundles' patterns lead,
// remembered for the references met lately. Planning a pattern meets each
// of its references two or three times (the two passes that find its reach,
// then the builder's walk), and a chain's references again in the plans of
// the messages along the chain. Finding a target by name hashes the id and
// reads the bundle's table and the entry, each likely a cache miss in a
// catalog of tens of thousands of entries; a remembered target is one slot
// of a table small enough to stay in the cache. A reference is remembered
// with its bundle, as bundles that share a resource may map its names to
// different entries.
class ReferenceTargets {
 public:
  ReferenceTargets() : slots_(kSlots) {}

  // The pattern the reference shows in `bundle`, or null: a missing entry
  // or attribute, a message without value, or a term reference with
  // arguments, which would give the term a scope of its own.
  const fluent::Pattern* of(const fluent_runtime::Bundle& bundle,
                            const fluent::MessageReference& reference);
  const fluent::Pattern* of(const fluent_runtime::Bundle& bundle,
                            const fluent::TermReference& reference);

 private:
  // A power of two. Planning a pattern meets its references again after
  // the walk of what they reach, which in a large graph meets thousands of
  // other references first: 8192 slots (192 KiB) keep most of them till
  // then, and still fit the cache with the patterns being walked.
  static constexpr size_t kSlots = 8192;
  struct Slot {
    const void* reference = nullptr;  // null: empty
    const fluent_runtime::Bundle* bundle = nullptr;
    const fluent::Pattern* target = nullptr;
  };
  template <typename Find>
  const fluent::Pattern* remembered(const fluent_runtime::Bundle& bundle, const void* reference,
                                    Find&& find);

  std::vector<Slot> slots_;  // one place for each reference: the last met there stays
};

// Builds plans one after another, keeping its working memory (the
// references being walked, the text being gathered) from one plan to the
// next: a load plans every output, and a plan walks each reference it
// writes in place, so buffers made for each plan would cost a load
// allocations in the hundreds of thousands.
//
// It also keeps, for every pattern it plans or reaches, how far the walk of
// that pattern goes: the nodes it visits and the nesting it reaches. A
// pattern whose walk must pass the builder's bounds (a chain of references
// deeper than the builder follows, a graph of references that repeats a
// pattern thousands of times) is refused before the walk, which would give
// up on the way, instead of after walking up to the bound.
class MessagePlanner {
 public:
  MessagePlanner();
  MessagePlanner(MessagePlanner&&) noexcept;
  MessagePlanner& operator=(MessagePlanner&&) noexcept;
  ~MessagePlanner();

  // The plan of `pattern`, a pattern of `bundle` (which must not isolate
  // placeables), for arguments named by `contract`.
  std::optional<MessagePlan> build(const fluent_runtime::Bundle& bundle,
                                   const fluent::Pattern& pattern, const StringMap& contract);

  // The plan, held beside the plans kept before it: a load keeps a plan
  // for each of tens of thousands of messages, and plans kept in blocks of
  // many are a few allocations to make and to free, not one each. A block
  // goes once none of its plans is held, so a later runtime that takes a
  // plan over holds the plan's block with it.
  std::shared_ptr<const MessagePlan> keep(MessagePlan plan);

  // How far the builder's walk of a pattern goes when nothing stops it:
  // the nodes (patterns and expressions) it visits and the levels of
  // nesting it reaches, as the builder counts them, both capped just past
  // the builder's bounds. A pattern whose walk gives up whatever the
  // arguments (it reaches a cycle, a missing message, a number literal...)
  // counts as past both bounds.
  // Six bytes, so that a slot of the table of reaches, with its key, fills
  // a sixteen-byte slot: a catalog of tens of thousands of patterns reads
  // it at random, and the fewer cache lines it spans the fewer misses.
  struct Reach {
    enum class State : uint8_t { kUnseen, kOpen, kKnown };
    State state = State::kUnseen;
    uint16_t nodes = 0;
    uint8_t depth = 0;
  };

 private:
  Reach reach_of(const fluent_runtime::Bundle& bundle, const fluent::Pattern& pattern);

  static constexpr size_t kFirstKeptPlans = 4;
  static constexpr size_t kMostKeptPlans = 64;

  ReferenceTargets targets_;
  // The block of plans being filled, never past its capacity, so that the
  // plans in it stay in place.
  std::shared_ptr<std::vector<MessagePlan>> kept_;
  // The steps of the plan being built: a flat plan keeps only its pieces.
  std::vector<PlanStep> steps_;
  std::vector<PlanPiece> pieces_;
  std::vector<const fluent::Pattern*> travelled_;
  std::string element_text_;
  std::string pending_text_;
  // The reaches found, by bundle (a reference means what its bundle says),
  // and the patterns waiting for theirs.
  std::vector<std::pair<const fluent_runtime::Bundle*, PointerMap<fluent::Pattern, Reach>>> reaches_;
  std::vector<const fluent::Pattern*> waiting_;
};

// The same through a planner of its own.
std::optional<MessagePlan> build_message_plan(const fluent_runtime::Bundle& bundle,
                                              const fluent::Pattern& pattern,
                                              const StringMap& contract);

// Appends the formatted text. `values` holds the text of every contract
// parameter, in the contract's (name) order.
void run_message_plan(const MessagePlan& plan, std::span<const std::string_view> values,
                      std::string& out);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_MESSAGE_PLAN_H_
