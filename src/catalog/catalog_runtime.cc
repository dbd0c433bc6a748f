#include "catalog/catalog_runtime.h"

#include <algorithm>
#include <variant>

#include "catalog/slot_markers.h"
#include "common/quote_text.h"
#include "common/sha256.h"
#include "fluent/parser.h"
#include "locale/format_registry_validation.h"
#include "locale/locale_functions.h"
#include "locale/locale_id.h"

namespace dravo::i18n {
namespace {

// The plan of a message for a contract, made once; null when the bundle
// must format the message itself. A plan that `previous` made for the same
// message (of a bundle shared with it) and an equal contract is taken over.
std::shared_ptr<const MessagePlan> plan_of(CatalogRuntime& runtime, const CatalogRuntime* previous,
                                           const RuntimeBundle& bundle,
                                           const fluent::Message& message,
                                           const StringMap& contract) {
  auto& made = runtime.plans[&message];
  for (const auto& [other, plan] : made) {
    if (*other == contract) return plan;
  }
  if (previous) {
    if (auto earlier = previous->plans.find(&message); earlier != previous->plans.end()) {
      for (const auto& [other, plan] : earlier->second) {
        if (*other == contract) return made.emplace_back(&contract, plan).plan;
      }
    }
  }
  std::shared_ptr<const MessagePlan> kept;
  if (auto plan = build_message_plan(bundle, *message.value, contract)) {
    kept = std::make_shared<const MessagePlan>(std::move(*plan));
  }
  return made.emplace_back(&contract, std::move(kept)).plan;
}

I18nError manifest_error(std::string_view output, std::string_view what) {
  return i18n_error("I18N_ARTIFACT_MANIFEST",
                    "manifest output " + quote_text(output) + " " + std::string(what));
}

// Steps before any bundle: versions, registry, revision (unless the caller
// digested the same contents itself).
I18nResult<ValidatedFormatRegistry> check_header(const CompileResult& result, bool check_revision) {
  if (result.schema_version != kCompiledSchemaVersion) {
    return std::unexpected(i18n_error(
        "I18N_ARTIFACT_VERSION", "expected compiled schema " + std::to_string(kCompiledSchemaVersion) +
                                     ", got " + std::to_string(result.schema_version)));
  }
  if (result.compiler_version != kCompilerVersion) {
    return std::unexpected(i18n_error("I18N_COMPILER_VERSION",
                                      "artifact compiler version " + quote_text(result.compiler_version) +
                                          " does not match runtime version " + quote_text(kCompilerVersion)));
  }
  auto validated = validate_format_registry(clone_format_registry(result.formats));
  if (!validated) return validated;
  if (validated->formats_revision != result.formats_revision) {
    return std::unexpected(i18n_error("I18N_FORMAT_REVISION",
                                      "compiled format registry revision does not match its contents"));
  }
  if (!check_revision) return validated;
  auto semantic = artifact_semantic_json(result.compiler_version, result.artifacts, result.manifest,
                                         result.source_maps, result.diagnostics, result.formats,
                                         result.formats_revision);
  if (!semantic) return std::unexpected(internal_json_error(semantic.error()));
  if (sha256_hex(*semantic) != result.revision) {
    return std::unexpected(i18n_error("I18N_ARTIFACT_REVISION",
                                      "compiled artifact revision does not match its semantic contents"));
  }
  return validated;
}

I18nResult<void> check_manifest(const CompileResult& result,
                                const std::set<std::string, std::less<>>& unchanged) {
  for (const auto& [locale, outputs] : result.manifest) {
    if (unchanged.contains(locale)) continue;
    if (auto checked = check_canonical_locale(locale, "artifact manifest locale"); !checked) {
      return checked;
    }
    for (const auto& [output, entry] : outputs) {
      if (!result.artifacts.contains(entry.bundle_locale)) {
        return std::unexpected(
            manifest_error(output, "selects missing bundle " + quote_text(entry.bundle_locale)));
      }
      // The contract must be the interface's names and types; compared in
      // step, as both are ordered by name.
      const bool agrees = std::equal(
          entry.interface.begin(), entry.interface.end(), entry.contract.begin(), entry.contract.end(),
          [](const auto& parameter, const auto& typed) {
            return parameter.first == typed.first && parameter.second.type_name == typed.second;
          });
      if (!agrees) {
        return std::unexpected(i18n_error(
            "I18N_ARTIFACT_INTERFACE",
            "manifest output " + quote_text(output) + " has conflicting contract metadata"));
      }
      if (entry.owner.empty() || entry.owner_source_locale.empty() || entry.definition_path.empty() ||
          entry.definition_start >= entry.definition_end || entry.internal_id.empty() ||
          entry.selected_layer.empty() || entry.selected_path.empty()) {
        return std::unexpected(manifest_error(output, "has incomplete ownership metadata"));
      }
    }
  }
  return {};
}

template <typename Error>
std::string bracketed(const std::vector<Error>& errors) {
  return fluent_runtime::debug_list<Error>(errors);
}

// One artifacts entry: its locale, its bundle, its resource.
I18nResult<RuntimeBundle> load_bundle(std::string_view key, std::string_view text,
                                      const FormatRegistrySpec& registry) {
  auto locale = parse_locale_id(key);
  if (!locale) {
    return std::unexpected(i18n_error("I18N_ARTIFACT_LOCALE", "invalid artifact locale " +
                                                                  quote_text(key) + ": " +
                                                                  std::string(describe(locale.error()))));
  }
  // The Fluent language identifier: the locale without its extensions.
  const std::string language_text = to_string(locale->id);
  auto language = parse_locale_id(language_text);
  if (!language) {
    return std::unexpected(i18n_error("I18N_ARTIFACT_LOCALE", "invalid Fluent locale " +
                                                                  quote_text(key) + ": " +
                                                                  std::string(describe(language.error()))));
  }
  auto bundle = create_runtime_bundle(language_text, *locale, registry);
  if (!bundle) return bundle;
  fluent::ParseResult parsed = fluent::parse_resource(text);
  if (!parsed.errors.empty()) {
    return std::unexpected(
        i18n_error("I18N_ARTIFACT_SOURCE", "invalid linked artifact: " + bracketed(parsed.errors)));
  }
  auto overrides = bundle->add_resource(std::move(parsed.resource));
  if (!overrides.empty()) {
    return std::unexpected(
        i18n_error("I18N_ARTIFACT_CONFLICT", "artifact resource conflict: " + bracketed(overrides)));
  }
  return bundle;
}

}  // namespace

I18nResult<void> check_canonical_locale(std::string_view locale, std::string_view subject) {
  auto parsed = parse_locale_id(locale);
  if (!parsed) {
    return std::unexpected(i18n_error("I18N_LOCALE_INVALID", std::string(subject) +
                                                                 " contains invalid locale " +
                                                                 quote_text(locale) + ": " +
                                                                 std::string(describe(parsed.error()))));
  }
  auto canonical = canonicalize_locale(locale);
  if (!canonical) {
    return std::unexpected(i18n_error("I18N_LOCALE_INVALID", std::string(subject) +
                                                                 " contains invalid locale " +
                                                                 quote_text(locale) + ": " + canonical.error()));
  }
  if (*canonical != locale) {
    return std::unexpected(i18n_error("I18N_LOCALE_NONCANONICAL",
                                      std::string(subject) + " must use canonical locale " +
                                          quote_text(*canonical) + ", got " + quote_text(locale)));
  }
  return {};
}

namespace {

// The bundle of `key` in `previous`, when it was loaded from the same text
// with the same registry: loading it again would give the same bundle.
std::shared_ptr<const RuntimeBundle> shared_bundle(const CatalogRuntime* previous,
                                                   std::string_view key, std::string_view text,
                                                   const FormatRegistrySpec& registry) {
  if (!previous || !(previous->formats == registry)) return nullptr;
  auto bundle = previous->bundles.find(key);
  auto artifact = previous->artifacts.find(key);
  if (bundle == previous->bundles.end() || artifact == previous->artifacts.end() ||
      artifact->second != text)
    return nullptr;
  return bundle->second;
}

const std::set<std::string, std::less<>> kNoLocales;

// The output as `previous` prepared it, when the output's entry and bundle
// are the ones it has.
const PreparedOutput* prepared_before(const CatalogRuntime* previous, std::string_view locale,
                                      std::string_view output, const ManifestEntry& entry,
                                      const RuntimeBundle& bundle) {
  if (!previous) return nullptr;
  const PreparedOutput* before = previous->prepared.find(locale, output);
  return before && before->entry == &entry && before->bundle == &bundle ? before : nullptr;
}

I18nResult<CatalogRuntime> runtime_of(CompileResult result, bool check_revision,
                                      const CatalogRuntime* previous,
                                      const std::set<std::string, std::less<>>& unchanged) {
  auto validated = check_header(result, check_revision);
  if (!validated) return std::unexpected(std::move(validated.error()));
  if (auto checked = check_manifest(result, unchanged); !checked)
    return std::unexpected(std::move(checked.error()));

  CatalogRuntime runtime;
  runtime.revision = std::move(result.revision);
  runtime.formats_revision = std::move(validated->formats_revision);
  runtime.formats = std::move(validated->registry);
  size_t corpus_size = result.artifacts.size();
  for (const auto& [key, fluent_text] : result.artifacts) corpus_size += fluent_text.size();
  runtime.corpus.reserve(corpus_size);
  bool first = true;
  for (const auto& [key, fluent_text] : result.artifacts) {
    if (!first) runtime.corpus += '\n';
    runtime.corpus += fluent_text;
    first = false;
  }
  for (const auto& [key, fluent_text] : result.artifacts) {
    auto shared = shared_bundle(previous, key, fluent_text, runtime.formats);
    if (!shared) {
      auto bundle = load_bundle(key, fluent_text, runtime.formats);
      if (!bundle) return std::unexpected(std::move(bundle.error()));
      shared = std::make_shared<const RuntimeBundle>(std::move(*bundle));
    }
    runtime.bundles.emplace(key, std::move(shared));
  }
  for (auto& [locale, outputs] : result.manifest) {
    auto shared = previous && unchanged.contains(locale)
                      ? previous->manifest.at(locale).shared()
                      : std::make_shared<const LocaleManifest>(std::move(outputs));
    runtime.manifest.emplace(locale, SharedLocaleManifest(std::move(shared)));
  }
  runtime.artifacts = std::move(result.artifacts);
  for (const auto& [locale, outputs] : runtime.manifest) {
    for (const auto& [output, entry] : outputs) {
      const RuntimeBundle& bundle = *runtime.bundles.at(entry.bundle_locale);
      if (const PreparedOutput* before = prepared_before(previous, locale, output, entry, bundle)) {
        // The same entry of the same bundle: what was found and planned for
        // it then holds now.
        runtime.prepared.add(locale, output, *before);
        runtime.prepared_plans.push_back(
            previous->prepared_plans[previous->prepared.index_of(before)]);
      } else {
        const fluent::Message* message = bundle.get_message(entry.internal_id);
        if (!message || !message->value) {
          return std::unexpected(manifest_error(
              output, "for " + quote_text(locale) + " selects missing internal message " +
                          quote_text(entry.internal_id)));
        }
        auto plan = plan_of(runtime, previous, bundle, *message, entry.contract);
        const std::string* constant =
            plan && entry.contract.empty() ? plan->constant_text() : nullptr;
        runtime.prepared.add(locale, output,
                             PreparedOutput{&entry, &bundle, message, plan.get(), constant});
        runtime.prepared_plans.push_back(std::move(plan));
      }
      for (const auto& [name, type] : entry.contract) {
        if (type == "Slot" && !runtime.slot_name_digests.contains(name))
          runtime.slot_name_digests.emplace(name, sha256_hex(name));
      }
    }
  }
  runtime.prepared.seal();
  runtime.corpus_has_slot_prefix = runtime.corpus.find(kSlotMarkerPrefix) != std::string::npos;
  return runtime;
}

I18nResult<CatalogRuntime> load_artifact(std::string_view text, bool check_revision) {
  // Without the revision check, nothing reads the source maps or diagnostics.
  auto read = read_compile_result(text, check_revision ? ResultMembers::kAll : ResultMembers::kRuntime);
  if (!read) {
    return std::unexpected(
        i18n_error("I18N_ARTIFACT_JSON", "invalid compiled artifact: " + read.error().message()));
  }
  return runtime_of(std::move(*read), check_revision, nullptr, kNoLocales);
}

}  // namespace

I18nResult<CatalogRuntime> load_compiled_artifact(std::string_view text) {
  return load_artifact(text, /*check_revision=*/true);
}

I18nResult<CatalogRuntime> load_digested_artifact(std::string_view text) {
  return load_artifact(text, /*check_revision=*/false);
}

I18nResult<CatalogRuntime> runtime_of_digested_result(
    CompileResult result, const CatalogRuntime* previous,
    const std::set<std::string, std::less<>>& unchanged) {
  return runtime_of(std::move(result), /*check_revision=*/false, previous, unchanged);
}

bool operator==(const RuntimeManifest& runtime, const Manifest& manifest) {
  return std::equal(runtime.begin(), runtime.end(), manifest.begin(), manifest.end(),
                    [](const auto& a, const auto& b) { return a.first == b.first && a.second == b.second; });
}

}  // namespace dravo::i18n
