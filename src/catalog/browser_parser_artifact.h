// The browser parser artifact: the number and percent parsing data of every
// profile of a catalog's registry for one locale, stamped with a revision.
//
//   {"formats_revision":…,"locale":"de","number":{…},"percent":{…},
//    "revision":…,"schema_version":1}
//
// Keys come in ascending order. The revision is the SHA-256 of the compact
// array [1, locale, formats_revision, number, percent], each value written
// exactly as in the artifact; the locale is the caller's text as passed.
#ifndef DRAVO_CATALOG_BROWSER_PARSER_ARTIFACT_H_
#define DRAVO_CATALOG_BROWSER_PARSER_ARTIFACT_H_

#include <string>
#include <string_view>

#include "catalog/catalog_runtime.h"
#include "locale/i18n_error.h"

namespace dravo::i18n {

// The artifact for a locale, which need not be one the catalog compiled.
// Errors, in the order met: I18N_FORMAT_LOCALE "invalid format locale
// {quoted}: {why}"; the parser builders' errors (every number profile before
// any percent profile); I18N_BROWSER_PARSER_JSON.
I18nResult<std::string> browser_parser_artifact_json(const CatalogRuntime& runtime,
                                                     std::string_view locale);

// Writes the artifact around the already written "number" and "percent"
// objects (profile name -> parser data, names ascending). Fails with
// I18N_BROWSER_PARSER_JSON when a text is not valid UTF-8.
I18nResult<std::string> write_browser_parser_artifact(std::string_view locale,
                                                      std::string_view formats_revision,
                                                      std::string_view number_json,
                                                      std::string_view percent_json);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_BROWSER_PARSER_ARTIFACT_H_
