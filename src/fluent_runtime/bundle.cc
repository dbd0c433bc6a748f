#include "fluent_runtime/bundle.h"

#include <algorithm>
#include <type_traits>
#include <variant>

namespace dravo::fluent_runtime {
namespace {

std::string_view kind_name(FormatError::Kind kind) {
  switch (kind) {
    case FormatError::Kind::kUnknownMessage: return "UnknownMessage";
    case FormatError::Kind::kUnknownAttribute: return "UnknownAttribute";
    case FormatError::Kind::kUnknownTerm: return "UnknownTerm";
    case FormatError::Kind::kUnknownVariable: return "UnknownVariable";
    case FormatError::Kind::kUnknownFunction: return "UnknownFunction";
    case FormatError::Kind::kNoValue: return "NoValue";
    case FormatError::Kind::kCyclic: return "Cyclic";
    case FormatError::Kind::kTooManyPlaceables: return "TooManyPlaceables";
    case FormatError::Kind::kTooDeep: return "TooDeep";
  }
  return "Unknown";
}

// A Rust-like debug string literal: quotes, backslash escapes for the quote,
// the backslash and control characters.
void append_debug_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\u{";
          if (c >= 16) out += kHex[c >> 4];
          out += kHex[c & 15];
          out += '}';
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

}  // namespace

std::string debug_string(const FormatError& error) {
  std::string out = "FormatError { kind: ";
  out += kind_name(error.kind);
  out += ", id: ";
  append_debug_string(out, error.id);
  return out + " }";
}

std::string debug_string(const OverrideError& error) {
  std::string out = "OverrideError { kind: ";
  out += error.term ? "Term" : "Message";
  out += ", id: ";
  append_debug_string(out, error.id);
  return out + " }";
}

bool Bundle::add_function(std::string name, Function function) {
  if (functions_->contains(name)) return false;
  if (functions_.use_count() > 1) functions_ = std::make_shared<Functions>(*functions_);
  return functions_->emplace(std::move(name), std::move(function)).second;
}

const Function* Bundle::get_function(std::string_view name) const {
  auto it = functions_->find(name);
  return it == functions_->end() ? nullptr : &it->second;
}

std::vector<OverrideError> Bundle::add_resource(fluent::Resource resource) {
  std::vector<OverrideError> errors;
  auto kept = std::make_shared<const fluent::Resource>(std::move(resource));
  hold_resource(kept);
  // The tables grow once, to what the resource adds.
  std::size_t messages = 0, terms = 0;
  for (const fluent::Entry& entry : kept->body) {
    messages += std::holds_alternative<fluent::Message>(entry);
    terms += std::holds_alternative<fluent::Term>(entry);
  }
  messages_.reserve_more(messages);
  terms_.reserve_more(terms);
  for (const fluent::Entry& entry : kept->body) {
    std::optional<OverrideError> error;
    if (const auto* message = std::get_if<fluent::Message>(&entry)) {
      error = add_entry(*message);
    } else if (const auto* term = std::get_if<fluent::Term>(&entry)) {
      error = add_entry(*term);
    }
    if (error) errors.push_back(std::move(*error));
  }
  return errors;
}

void Bundle::hold_resource(std::shared_ptr<const fluent::Resource> resource) {
  for (const fluent::Entry& entry : resource->body) {
    if (std::holds_alternative<fluent::Message>(entry) || std::holds_alternative<fluent::Term>(entry))
      ++held_entries_;
  }
  resources_.push_back(std::move(resource));
}

void Bundle::hold_resources_of(const Bundle& other) {
  resources_.insert(resources_.end(), other.resources_.begin(), other.resources_.end());
  held_entries_ += other.held_entries_;
}

template <typename Entry>
bool Bundle::Entries<Entry>::replace(const Entry* entry) {
  const std::string_view id = entry->id.name.text();
  if (!find(id)) return false;
  if (replaced_.find(id)) {
    replaced_.put(entry);
  } else if (ids_.use_count() == 1) {
    // A table of this bundle's alone changes in place. Entries change only
    // while the bundle is being made, on one thread, before anything else
    // can hold its table, so the count cannot grow under this write.
    ids_->put(entry);
  } else {
    replaced_.put(entry);
  }
  return true;
}

template <typename Entry>
void Bundle::Entries<Entry>::share(const Entries& other) {
  ids_ = other.ids_;
  replaced_ = other.replaced_;
  // Past an eighth of the ids, replacements are merged into a table of
  // their own: lookups read one table again, and a bundle made from this
  // one has few replacements to copy.
  if (replaced_.size() > size() / 8 + 16) own();
}

template <typename Entry>
void Bundle::Entries<Entry>::own() {
  if (!ids_) {
    ids_ = std::make_shared<EntryTable<Entry>>();
  } else if (ids_.use_count() != 1) {
    ids_ = std::make_shared<EntryTable<Entry>>(*ids_);
  }
  if (replaced_.empty()) return;
  replaced_.each([this](const Entry* entry) { ids_->put(entry); });
  replaced_ = EntryTable<Entry>();
}

void Bundle::copy_entries_of(const Bundle& other) {
  messages_.share(other.messages_);
  terms_.share(other.terms_);
}

Bundle Bundle::like(const Bundle& other) {
  Bundle bundle(other.locale_);
  bundle.use_isolating_ = other.use_isolating_;
  bundle.functions_ = other.functions_;
  bundle.plural_category_ = other.plural_category_;
  return bundle;
}

std::optional<OverrideError> Bundle::add_entry(const fluent::Message& message) {
  if (messages_.add(&message)) return std::nullopt;
  return OverrideError{false, std::string(message.id.name.text())};
}

std::optional<OverrideError> Bundle::add_entry(const fluent::Term& term) {
  if (terms_.add(&term)) return std::nullopt;
  return OverrideError{true, std::string(term.id.name.text())};
}

bool Bundle::replace_entry(const fluent::Message& message) {
  return messages_.replace(&message);
}

bool Bundle::replace_entry(const fluent::Term& term) {
  return terms_.replace(&term);
}

const fluent::Message* Bundle::get_message(std::string_view id) const { return messages_.find(id); }

const fluent::Term* Bundle::get_term(std::string_view id) const { return terms_.find(id); }

void Bundle::prefetch_message(std::size_t id_hash, int step) const {
  // The few replaced entries, looked up first, lie in a small table.
  const EntryTable<fluent::Message>* ids = messages_.shared_ids();
  if (!ids) return;
  if (step == 0) {
    ids->prefetch_slot(id_hash);
    return;
  }
  const fluent::Message* message = ids->candidate(id_hash);
  if (!message) return;
  if (step == 1) {
    // The id and the value, which may lie on two cache lines.
    __builtin_prefetch(&message->id);
    __builtin_prefetch(reinterpret_cast<const char*>(&message->value) + sizeof(message->value) - 1);
    return;
  }
  if (step == 2) __builtin_prefetch(message->id.name.text().data());
  if (!message->value) return;
  const std::vector<fluent::PatternElement>& elements = message->value->elements;
  if (step == 2) {
    if (!elements.empty()) __builtin_prefetch(elements.data());
    return;
  }
  // The elements of the first cache line or two: the expressions of longer
  // values are brought as their walk comes to them.
  constexpr size_t kElements = 2;
  for (size_t i = 0; i < std::min(elements.size(), kElements); ++i) {
    if (const auto* placeable = std::get_if<fluent::Placeable>(&elements[i]))
      __builtin_prefetch(&*placeable->expression);
  }
}

const fluent::Pattern* find_attribute(const std::vector<fluent::Attribute>& attributes,
                                      std::string_view name) {
  for (const fluent::Attribute& attribute : attributes) {
    if (attribute.id.name.text() == name) return &attribute.value;
  }
  return nullptr;
}

}  // namespace dravo::fluent_runtime
