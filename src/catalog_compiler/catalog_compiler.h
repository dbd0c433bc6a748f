// The catalog compiler: one instance per project, keeping the catalogs it
// has parsed between calls.
//
//   CatalogCompiler compiler;
//   auto catalog = compiler.compile(request_json);   // text + loaded runtime
//   auto unit = compiler.compile_link_unit(request_json);
//   compiler.clear();
//
// Every call that reads or changes the retained catalogs holds the
// instance's mutex. A panic (a broken internal invariant) that unwinds while
// the mutex is held poisons the instance for good: every later compile,
// compile_link_unit and clear fails with I18N_COMPILER_POISONED, and only a
// new instance recovers. The mutex is not reentrant, and nothing called
// while it is held calls back into the instance.
#ifndef DRAVO_CATALOG_COMPILER_CATALOG_COMPILER_H_
#define DRAVO_CATALOG_COMPILER_CATALOG_COMPILER_H_

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "catalog/catalog_runtime.h"
#include "catalog/compile_result.h"
#include "catalog_compiler/authored_catalog.h"
#include "catalog_compiler/catalog_linker.h"
#include "catalog_compiler/compile_request.h"
#include "locale/i18n_error.h"

namespace dravo::i18n {

// The retained catalogs: catalog_cache_key -> shared parse.
using CompilerState = std::map<std::string, ParsedCatalogRef, std::less<>>;

// "v1\0package\0layer\0precedence\0locale\0path", texts unescaped.
std::string catalog_cache_key(const CatalogSpec& catalog);
bool compare_catalog_keys(const CatalogSpec& a, const CatalogSpec& b);

// Runs one compile over the state (the catalog cache changes stand even
// when a later phase fails) and returns the compile result's records.
// With memos, linking replays the locales whose inputs are unchanged since
// the compile that left `previous`, and takes source maps out of it
// (catalog_linker.h).
I18nResult<CompileResult> compile_catalog_graph(CompilerState& state, CompileRequest request,
                                                LinkMemo* previous = nullptr,
                                                LinkMemo* next = nullptr, LinkReuse* reuse = nullptr,
                                                RevisionStep revision = RevisionStep::kDigest,
                                                const LinkSettings& settings = {});

// The catalog cache phase alone: evictions, reuses and parses exactly as a
// compile of a request with these catalogs makes them, and the counters it
// reports.
I18nResult<CacheCounters> refresh_catalog_cache(CompilerState& state,
                                                std::vector<CatalogSpec> catalogs);

// A compile result text that never changes once written, so that the
// compiler's record of its last compile and every catalog loaded from it
// hold the same bytes instead of copies of them.
class SharedText {
 public:
  SharedText() : text_(std::make_shared<const std::string>()) {}
  explicit SharedText(std::shared_ptr<const std::string> text) : text_(std::move(text)) {}

  operator const std::string&() const { return *text_; }
  const std::string& str() const { return *text_; }
  size_t size() const { return text_->size(); }
  const std::shared_ptr<const std::string>& share() const { return text_; }

 private:
  std::shared_ptr<const std::string> text_;  // never null
};

struct CompiledArtifact {
  SharedText artifact_json;  // the compile result exactly as loaded
  std::shared_ptr<const CatalogRuntime> runtime;
};

class CatalogCompiler {
 public:
  CatalogCompiler() = default;
  CatalogCompiler(const CatalogCompiler&) = delete;
  CatalogCompiler& operator=(const CatalogCompiler&) = delete;

  I18nResult<CompiledArtifact> compile(std::string_view request_json);
  I18nResult<std::string> compile_link_unit(std::string_view request_json);
  I18nResult<void> clear();

  // For tests of the poisoning: runs `body` while holding the lock.
  template <typename Body>
  I18nResult<void> with_state(Body&& body) {
    auto guard = lock();
    if (!guard) return std::unexpected(std::move(guard.error()));
    body(state_);
    return {};
  }

 private:
  // Holds the mutex; poisons the instance when destroyed during unwinding.
  class Guard {
   public:
    explicit Guard(CatalogCompiler* owner);
    Guard(Guard&& other) noexcept;
    ~Guard();

   private:
    CatalogCompiler* owner_;
    int exceptions_at_entry_;
  };

  I18nResult<Guard> lock();
  // The retired text's buffer, emptied, when nothing else holds it.
  std::string take_retired_buffer();

  // The last successful compile. A compile is a function of its request
  // text, except for the cache counters in its statistics: the same text
  // again gives the same result around them, and the same runtime. A
  // different text replays what linking recorded, copies the written parts
  // it takes over, and shares the runtime's bundles of unchanged texts.
  struct LastCompile {
    std::string request_json;
    // The compile result as written; the compiled catalogs handed out hold
    // it too, so it is never changed while it is shared.
    std::shared_ptr<std::string> text;
    size_t stats_begin = 0;  // the byte range of its "stats" member
    size_t stats_end = 0;
    size_t linked_outputs = 0;
    std::shared_ptr<const CatalogRuntime> runtime;
    LinkMemo linked;
    ResultParts parts;  // ranges of text
  };

  std::mutex mutex_;
  bool poisoned_ = false;
  CompilerState state_;
  std::unique_ptr<LastCompile> last_;
  // The text of the compile before the last one, whose buffer the next
  // changed compile writes into once nothing else holds it.
  std::shared_ptr<std::string> retired_text_;
};

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILER_CATALOG_COMPILER_H_
