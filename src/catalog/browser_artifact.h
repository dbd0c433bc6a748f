// Browser artifacts: what a browser needs to format chosen messages of one
// requested locale with the JavaScript Fluent runtime.
//
// The request names outputs one by one ("outputs") and whole messages with
// all their attribute outputs ("messages"):
//   {"outputs": ["cart.title"], "messages": ["greeting"]}
// The artifact lists each chosen output's internal id, bundle locale and
// contract, and per bundle locale the part of its generated Fluent text that
// holds the chosen internal messages and every message they reference,
// directly or indirectly, each entry cut with its bytes unchanged:
//   {"schema_version":1,"runtime":"@fluent/bundle@0.19.1","catalog_revision":…,
//    "formats_revision":…,"requested_locale":"en","messages":{…},"bundles":{…},
//    "revision":…}
// The revision is the SHA-256 of the same values as a compact array, so
// equal contents give equal revisions.
#ifndef DRAVO_CATALOG_BROWSER_ARTIFACT_H_
#define DRAVO_CATALOG_BROWSER_ARTIFACT_H_

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_runtime.h"
#include "fluent/syntax_tree.h"
#include "fluent_runtime/entry_table.h"
#include "locale/i18n_error.h"

namespace dravo::i18n {

inline constexpr std::string_view kBrowserRuntime = "@fluent/bundle@0.19.1";

// One bundle text as the cut reads it: its messages in source order, each
// with the messages its patterns reference, found by id. Parsing the text is
// most of what a cut would cost, so a text is read once into this form and
// cut from it on every request. Holds views into the text, which must
// outlive it.
class BundleCut {
 public:
  // I18N_BROWSER_BUNDLE when the text does not parse or holds an entry other
  // than a message.
  static I18nResult<BundleCut> read(std::string_view text);

  static constexpr std::size_t kNone = std::size_t(-1);
  // The message that stands for an id, by place in source order, or kNone.
  std::size_t find(std::string_view id) const;

  // An id to cut from, with find(id) when known (kNone: look it up).
  struct Target {
    std::string_view id;
    std::size_t message = kNone;
  };
  // By message in source order, whether it is cut.
  using Cut = std::vector<char>;
  // The messages of `internal_ids` (in any order, repeats allowed) and
  // every message they reference, directly or indirectly; a message whose
  // id repeats stands for its id with every message of that id.
  // I18N_BROWSER_BUNDLE naming the first missing id met, walking from the
  // last id in byte order and, of each message, from its last reference in
  // byte order, so that of several missing ids the same one is named
  // however the ids are held.
  I18nResult<Cut> cut(std::span<const Target> internal_ids) const;
  // The messages cut, each with its bytes unchanged, in source order.
  std::string text(const Cut& cut) const;
  // The same text escaped as the inside of a JSON string, from the text
  // escaped once when read (escaping each message on its own gives the
  // same bytes: the text is valid UTF-8 and each message starts with an
  // ASCII identifier).
  std::size_t escaped_size(const Cut& cut) const;
  void append_escaped(const Cut& cut, std::string& out) const;

 private:
  // Marks in `visited` (by message) the closure of `internal_ids`, walked
  // from the last id and, of each message, from its last reference; the
  // first missing id met, if any, ends the walk.
  std::optional<std::string_view> walk(std::span<const Target> internal_ids, std::vector<char>& visited) const;
  template <typename Visit>
  void each_cut(const Cut& cut, Visit&& visit) const;

  // A message: where its identifier starts, the message that stands for
  // its id (itself unless the id repeats), and its references, a run of
  // `references_`.
  struct Message {
    std::string_view id;
    std::size_t start;
    std::size_t escaped_start;  // in escaped_
    std::size_t stands_for;
    std::size_t references_begin, references_end;
  };
  struct MessageId {
    std::string_view operator()(const Message* message) const { return message->id; }
  };

  std::string_view text_;
  std::string escaped_;  // the messages' text escaped, each where escaped_start says
  std::vector<char> ids_;  // the messages' ids, which stay in place when a BundleCut moves
  std::vector<Message> messages_;
  // Per message, the ids it references, each once and in byte order, as
  // the index of the message standing for the id or, for an id the text
  // does not define, messages_.size() plus its place in missing_.
  std::vector<std::size_t> references_;
  std::vector<std::string> missing_;
  // Points into messages_, whose elements stay in place when a BundleCut
  // moves.
  fluent_runtime::EntryTable<Message, MessageId> by_id_;
};

// The outputs of one requested locale as the artifact reads them, by place
// in the locale's manifest (key order): each output's member of the
// artifact's "messages" object, written once, its bundle locale, its
// internal id and the message of that id in the bundle, and a table from a
// name to the outputs it selects. A
// request names outputs at random, and a manifest's entries, far larger
// than what a request reads of them, outgrow the cache long before this
// does. Views into nothing but itself.
class BrowserOutputs {
 public:
  // `bundle_of(bundle_locale)`: the bundle the outputs of that bundle
  // locale are cut from, or null when it cannot be read.
  BrowserOutputs(const LocaleManifest& outputs,
                 const std::function<const BundleCut*(std::string_view bundle_locale)>& bundle_of);
  BrowserOutputs(BrowserOutputs&&) = default;

  static constexpr std::size_t kNone = std::size_t(-1);
  // The outputs a name selects: the output of that id (kNone: none) and,
  // as a message id, the run [begin, end) of the outputs whose id is the
  // name followed by "." and more.
  struct Selection {
    std::string_view name;
    std::size_t exact = kNone;
    std::size_t begin = 0, end = 0;
  };
  // Null when the name selects nothing.
  const Selection* find(std::string_view name) const { return by_name_.find(name); }

  std::size_t size() const { return outputs_.size(); }
  // `"id":{"bundle_locale":…,"internal_id":…,"contract":{…}}`, or nothing
  // when some text of the entry is not valid UTF-8.
  std::optional<std::string_view> member(std::size_t output) const;
  // The output's internal id, and the message of that id in its bundle
  // when known.
  BundleCut::Target internal_message(std::size_t output) const {
    return {view(outputs_[output].internal_id), outputs_[output].message};
  }
  // The output's bundle locale, as its place in bundle_locales().
  std::size_t bundle(std::size_t output) const { return outputs_[output].bundle; }
  // The bundle locales of the outputs, each once, in byte order.
  const std::vector<std::string>& bundle_locales() const { return bundle_locales_; }

 private:
  struct Span {
    std::size_t begin, size;
  };
  struct Output {
    Span member;  // size kNone: not writable
    Span internal_id;
    std::size_t message;  // in the bundle, or BundleCut::kNone
    std::size_t bundle;
  };
  struct SelectionName {
    std::string_view operator()(const Selection* selection) const { return selection->name; }
  };
  std::string_view view(Span span) const { return std::string_view(text_.data() + span.begin, span.size); }

  std::vector<char> text_;  // members, internal ids and names, side by side
  std::vector<Output> outputs_;
  std::vector<std::string> bundle_locales_;
  std::vector<Selection> selections_;  // filled once, so the table's pointers hold
  fluent_runtime::EntryTable<Selection, SelectionName> by_name_;
};

// What browser artifacts read of one runtime, each part read on first use
// and kept: the runtime never changes, so every later request cuts the
// same bundles and chooses among the same outputs. Holds the bundles and
// locales requested so far, a bundle whose text cannot be cut included.
// Safe for calls from several threads: a part is read under the lock, once.
class BrowserTables {
 public:
  // The bundle of `bundle_locale`, whose text is `text`, and the outputs of
  // a requested locale, `outputs`: parts of the runtime, which outlives
  // this object.
  const I18nResult<BundleCut>& bundle(std::string_view bundle_locale, std::string_view text);
  // The outputs of `locale` (its manifest in `runtime`), whose bundles are
  // read with them.
  const BrowserOutputs& outputs(const CatalogRuntime& runtime, std::string_view locale,
                                const LocaleManifest& outputs);

 private:
  const I18nResult<BundleCut>& bundle_locked(std::string_view bundle_locale, std::string_view text);

  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<const I18nResult<BundleCut>>, std::less<>> bundles_;
  std::map<std::string, std::unique_ptr<const BrowserOutputs>, std::less<>> outputs_;
};

// Errors, in the order checked: I18N_BROWSER_REQUEST_JSON,
// I18N_BROWSER_LOCALE, I18N_BROWSER_OUTPUT (empty or repeated),
// I18N_BROWSER_MESSAGE (empty, repeated or unknown), I18N_BROWSER_OUTPUT
// (unknown), I18N_BROWSER_BUNDLE, I18N_INTERNAL_JSON. `tables` keeps what
// earlier calls read of `runtime`; without it, each call reads what it
// needs afresh.
I18nResult<std::string> browser_artifact_json(const CatalogRuntime& runtime, BrowserTables& tables,
                                              std::string_view locale, std::string_view request_json);
I18nResult<std::string> browser_artifact_json(const CatalogRuntime& runtime, std::string_view locale,
                                              std::string_view request_json);

// Appends the id of every message reference in the pattern (attributes
// left off), repeats included, as views into the pattern's source text;
// term references are not followed.
using MessageIds = std::vector<std::string_view>;
void collect_pattern_message_references(const fluent::Pattern& pattern, MessageIds& ids);
void collect_expression_message_references(const fluent::Expression& expression, MessageIds& ids);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_BROWSER_ARTIFACT_H_
