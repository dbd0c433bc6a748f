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

  // The messages of `internal_ids` (in any order, repeats allowed) and
  // every message they reference, directly or indirectly, each cut with its
  // bytes unchanged, in source order; a message whose id repeats stands for
  // its id with every message of that id. I18N_BROWSER_BUNDLE naming the
  // first missing id met, walking from the last id in byte order and, of
  // each message, from its last reference in byte order, so that of several
  // missing ids the same one is named however the ids are held.
  I18nResult<std::string> cut(std::span<const std::string_view> internal_ids) const;

 private:
  // Marks in `visited` (by message) the closure of `internal_ids`, walked
  // from the last id and, of each message, from its last reference; the
  // first missing id met, if any, ends the walk.
  std::optional<std::string_view> walk(std::span<const std::string_view> internal_ids,
                                       std::vector<char>& visited) const;

  // A message: where its identifier starts, the message that stands for
  // its id (itself unless the id repeats), and its references, a run of
  // `references_`.
  struct Message {
    std::string_view id;
    std::size_t start;
    std::size_t stands_for;
    std::size_t references_begin, references_end;
  };
  struct MessageId {
    std::string_view operator()(const Message* message) const { return message->id; }
  };

  std::string_view text_;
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

// The bundle texts of one runtime as read for cutting, each read on its
// first cut and kept: texts never change, so every later request of the
// locale cuts from the same form. Holds one entry per bundle locale cut,
// the failure of a text that cannot be cut included. Safe for calls from
// several threads: a text is read under the lock, once.
class BrowserBundles {
 public:
  // The form of the bundle of `bundle_locale`, whose text is `text` (one
  // of the runtime's artifacts, which outlive this object).
  const I18nResult<BundleCut>& of(std::string_view bundle_locale, std::string_view text);

 private:
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<const I18nResult<BundleCut>>, std::less<>> read_;
};

// Errors, in the order checked: I18N_BROWSER_REQUEST_JSON,
// I18N_BROWSER_LOCALE, I18N_BROWSER_OUTPUT (empty or repeated),
// I18N_BROWSER_MESSAGE (empty, repeated or unknown), I18N_BROWSER_OUTPUT
// (unknown), I18N_BROWSER_BUNDLE, I18N_INTERNAL_JSON. `bundles` keeps the
// bundle texts of `runtime` as read by earlier calls; without it, each call
// reads the texts it cuts.
I18nResult<std::string> browser_artifact_json(const CatalogRuntime& runtime, BrowserBundles& bundles,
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
