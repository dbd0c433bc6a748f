#include "javascript/scope.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "javascript/name_table.h"
#include "javascript/walk.h"

namespace dravo::javascript {
namespace {

// Dense ids of the referenced names, in order of first reference. Open
// addressing over one flat table: a module references hundreds of short
// names, and a node per name would cost an allocation each.
class NameIds {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  explicit NameIds(Arena* memory) : slots_(memory) {}

  uint32_t size() const { return count_; }

  uint32_t intern(std::string_view name) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    Slot& slot = slots_[find_slot(name)];
    if (slot.id == kNone) slot = {name, count_++};
    return slot.id;
  }

  // The id of `name`, or kNone when it was never interned.
  uint32_t find(std::string_view name) const {
    return slots_.empty() ? kNone : slots_[find_slot(name)].id;
  }

 private:
  struct Slot {
    std::string_view name;
    uint32_t id = kNone;
  };

  size_t find_slot(std::string_view name) const {
    size_t mask = slots_.size() - 1;
    size_t i = hash_name(name) & mask;
    while (slots_[i].id != kNone && !same_name(slots_[i].name, name)) i = (i + 1) & mask;
    return i;
  }

  void grow() {
    ArenaVector<Slot> old = std::move(slots_);
    slots_ = ArenaVector<Slot>(old.empty() ? 32 : old.size() * 2, Slot{}, old.get_allocator());
    for (const Slot& slot : old) {
      if (slot.id != kNone) slots_[find_slot(slot.name)] = slot;
    }
  }

  ArenaVector<Slot> slots_;
  uint32_t count_ = 0;
};

// One of 64 bits for a name, from its length and its first and last
// bytes: cheap to take, and apart for the few names of most scopes.
inline uint64_t name_bit(std::string_view name) {
  if (name.empty()) return 1;
  size_t mix = name.size() * 5 + static_cast<unsigned char>(name.front()) * 3 + static_cast<unsigned char>(name.back());
  return uint64_t{1} << (mix & 63);
}

DeclarationKind declaration_kind(VariableKind kind) {
  switch (kind) {
    case VariableKind::Var: return DeclarationKind::Var;
    case VariableKind::Let: return DeclarationKind::Let;
    case VariableKind::Const: return DeclarationKind::Const;
    case VariableKind::Using: return DeclarationKind::Using;
    case VariableKind::AwaitUsing: return DeclarationKind::AwaitUsing;
  }
  return DeclarationKind::Var;
}

}  // namespace

const Variable* Scope::find(std::string_view name) const { return find_mutable(name); }

Variable* Scope::find_mutable(std::string_view name) const {
  Variable* const* found = index_.find(name);
  return found ? *found : nullptr;
}

const Reference* ScopeAnalysis::reference_of(const Node* identifier) const {
  return reference_by_node_.get(identifier);
}

const Variable* ScopeAnalysis::variable_of(const Node* binding_identifier) const {
  return variable_by_node_.get(binding_identifier);
}

const Scope* ScopeAnalysis::scope_of(const Node* block) const { return scope_by_node_.get(block); }

// Builds the analysis in one walk: scopes and declarations as they come,
// references recorded with their scope and resolved as the scopes around
// them close, when every hoisted declaration of each is known.
class ScopeBuilder {
 public:
  ScopeBuilder(ScopeAnalysis& out, const ScopeOptions& options)
      : out_(out), lookups_(options.node_lookups), lists_(options.scope_lists), memory_(out.arena_) {
    // Room for a snippet's scopes, variables and references, so that the
    // lists do not grow step by step from one (each step a call into the
    // arena) on every request.
    out_.scopes_.reserve(8);
    out_.variables_.reserve(16);
    out_.references_.reserve(32);
    out_.unresolved_.reserve(32);
    reference_times_.reserve(32);
    pending_.reserve(32);
  }

  void run(const Node& program) {
    Scope* root = open(ScopeKind::Global, &program);
    Scope* module = open(ScopeKind::Module, &program);
    if (lookups_) out_.scope_by_node_.set(&program, module);
    statements(program.list);
    close(module);
    close(root);
    resolve();
  }

  // run() of a program whose one statement is the function declaration
  // `function`, in three steps: what the walk does before the function's
  // body, each statement of the body, and what it does after.
  void begin_single_function(const Node& program, const Node& function) {
    root_ = open(ScopeKind::Global, &program);
    module_ = open(ScopeKind::Module, &program);
    if (lookups_) out_.scope_by_node_.set(&program, module_);
    declare(current_, function.id()->name(), DeclarationKind::Function, function.id());
    function_ = enter_function(&function);
  }
  void body_statement(const Node& statement) { visit(&statement); }
  void end_single_function() {
    leave_function(function_);
    close(module_);
    close(root_);
    resolve();
  }

 private:
  Scope* open(ScopeKind kind, const Node* block) {
    Scope& s = *new (out_.arena_->allocate(sizeof(Scope), alignof(Scope))) Scope(memory_);
    s.order_ = static_cast<uint32_t>(out_.scopes_.size());
    out_.scopes_.push_back(&s);
    s.kind = kind;
    s.block = block;
    s.upper = current_;
    s.entered_ = ++clock_;
    s.pending_from_ = static_cast<uint32_t>(pending_.size());
    bool var_scope = kind == ScopeKind::Function || kind == ScopeKind::Module || kind == ScopeKind::Global ||
                     kind == ScopeKind::ClassFieldInitializer || kind == ScopeKind::ClassStaticBlock;
    s.variable_scope = var_scope ? &s : current_->variable_scope;
    if (current_ && lists_) current_->children.push_back(&s);
    if (lookups_ && kind != ScopeKind::Global) out_.scope_by_node_.set(block, &s);
    current_ = &s;
    return &s;
  }

  void close(Scope* s) {
    resolve_pending(s);
    s->left_ = ++clock_;
    current_ = const_cast<Scope*>(s->upper);
  }

  // A scope's variables are all declared when it closes (hoisted ones
  // included: they were declared as the walk met them inside it), and the
  // references inside it not yet resolved are the last ones of the pending
  // list, in walk order. Those that name one of its variables resolve to
  // it; the others stay on the list, which is then the enclosing scope's.
  // Each reference is thus looked up in its enclosing scopes from the
  // innermost out, as a search from the reference would, but while the
  // scope's variables are still in the cache. When that costs more than a
  // fixed amount per reference, nesting this deep is swept afterwards
  // instead, in linear time (see resolve()).
  void resolve_pending(const Scope* s) {
    size_t from = s->pending_from_;
    if (given_up_ || s->name_bits_ == 0 || from == pending_.size()) return;
    search_steps_ += pending_.size() - from;
    if (search_steps_ > kSearchStepsPerReference * out_.references_.size() + kSearchStepsAtLeast) {
      given_up_ = true;
      return;
    }
    uint64_t bits = s->name_bits_;
    size_t kept = from;
    for (size_t i = from; i < pending_.size(); ++i) {
      Pending item = pending_[i];
      if ((bits & item.name_bit) != 0) {
        Reference* r = item.reference;
        Variable* v = s->find_mutable(r->name);
        if (v && visible_from_parameters(*r, *v)) {
          r->resolved = v;
          if (lists_) v->references.push_back(r);
          continue;
        }
      }
      pending_[kept++] = item;
    }
    pending_.resize(kept);
  }

  Variable* declare(Scope* scope, std::string_view name, DeclarationKind kind, const Node* id) {
    Variable* v = scope->find_mutable(name);
    if (!v) {
      v = new (out_.arena_->allocate(sizeof(Variable), alignof(Variable))) Variable(memory_);
      out_.variables_.push_back(v);
      v->name = name;
      v->kind = kind;
      v->scope = scope;
      if (lists_) scope->variables.push_back(v);
      scope->index_.insert_absent(name, v);
      scope->name_bits_ |= name_bit(name);
    }
    if (id) {
      v->identifiers.push_back(id);
      if (lookups_) out_.variable_by_node_.set(id, v);
    }
    return v;
  }

  void reference(const Node* id, bool read, bool write) {
    Reference& r = *out_.arena_->make<Reference>();
    out_.references_.push_back(&r);
    reference_times_.push_back(++clock_);
    r.identifier = id;
    r.from = current_;
    r.name = id->name();
    r.start = id->start;
    r.read = read;
    r.write = write;
    pending_.push_back({&r, name_bit(r.name)});
    if (lists_) current_->references.push_back(&r);
    if (lookups_) out_.reference_by_node_.set(id, &r);
  }

  // Resolves every reference to the nearest enclosing declaration of its
  // name, then puts the lists in source order.
  void resolve() {
    // The scopes resolved the references as they closed (see
    // resolve_pending()), unless that took too long; the root has closed,
    // so what is left pending resolves nowhere.
    if (!given_up_) {
      for (const Pending& item : pending_) out_.unresolved_.push_back(item.reference);
    } else {
      out_.unresolved_.clear();
      for (Reference* r : out_.references_) r->resolved = nullptr;
      for (Variable* v : out_.variables_) v->references.clear();
      sweep_by_name();
    }
    auto by_position = [](const Reference* a, const Reference* b) {
      return a->start < b->start;
    };
    // References are recorded nearly in source order, so sorting is rare.
    auto sort = [&](auto& list) {
      if (!std::is_sorted(list.begin(), list.end(), by_position)) std::stable_sort(list.begin(), list.end(), by_position);
    };
    sort(out_.unresolved_);
    if (lists_) {
      for (Variable* v : out_.variables_) sort(v->references);
    }
  }

  // The scopes a search may visit: per reference, and once for all.
  static constexpr size_t kSearchStepsPerReference = 16;
  static constexpr size_t kSearchStepsAtLeast = 4096;

  // Per name, the declaring scopes (in the order the walk entered them) and
  // the references (in walk order) are swept together with a stack of the
  // declaring scopes open at each reference: linear time, however deep the
  // scopes nest.
  void sweep_by_name() {
    NameIds name_ids(memory_);  // referenced names
    List<uint32_t> reference_names(memory_);  // by reference index: the name's id
    reference_names.reserve(out_.references_.size());
    for (const Reference* r : out_.references_) reference_names.push_back(name_ids.intern(r->name));
    // Declarations of referenced names, by name, in the order the walk
    // entered their scopes.
    // (Counting sorts, as for the references below: flat arrays, in order.)
    List<const Variable*> in_scope_order = variables_in_scope_order();
    List<uint32_t> variable_names(memory_);  // by variable in scope order
    variable_names.reserve(in_scope_order.size());
    List<uint32_t> declared_first(name_ids.size() + 1, 0, memory_);
    for (const Variable* v : in_scope_order) {
      uint32_t id = name_ids.find(v->name);
      variable_names.push_back(id);
      if (id != NameIds::kNone) ++declared_first[id + 1];
    }
    for (size_t id = 0; id < name_ids.size(); ++id) declared_first[id + 1] += declared_first[id];
    List<Variable*> declared(declared_first.back(), memory_);
    {
      List<uint32_t> fill(declared_first.begin(), declared_first.end() - 1, memory_);
      size_t k = 0;
      for (const Variable* v : in_scope_order) {
        uint32_t id = variable_names[k++];
        if (id != NameIds::kNone) declared[fill[id]++] = const_cast<Variable*>(v);
      }
    }
    // References by name (a counting sort that keeps the walk order).
    List<uint32_t> first(name_ids.size() + 1, 0, memory_);
    for (uint32_t id : reference_names) ++first[id + 1];
    for (size_t id = 0; id < name_ids.size(); ++id) first[id + 1] += first[id];
    List<uint32_t> by_name(reference_names.size(), memory_);
    List<uint32_t> fill(first.begin(), first.end() - 1, memory_);
    for (uint32_t i = 0; i < reference_names.size(); ++i) by_name[fill[reference_names[i]]++] = i;
    List<Variable*> open(memory_);
    for (size_t id = 0; id < name_ids.size(); ++id) {
      std::span<Variable* const> candidates(declared.data() + declared_first[id],
                                            declared.data() + declared_first[id + 1]);
      size_t next = 0;
      open.clear();
      for (uint32_t k = first[id]; k < first[id + 1]; ++k) {
        uint32_t index = by_name[k];
        Reference& r = *out_.references_[index];
        uint32_t now = reference_times_[index];
        for (; next < candidates.size() && candidates[next]->scope->entered_ < now; ++next) {
          uint32_t entered = candidates[next]->scope->entered_;
          while (!open.empty() && open.back()->scope->left_ < entered) open.pop_back();
          open.push_back(candidates[next]);
        }
        while (!open.empty() && open.back()->scope->left_ < now) open.pop_back();
        for (size_t k = open.size(); k-- > 0;) {
          if (visible_from_parameters(r, *open[k])) {
            r.resolved = open[k];
            if (lists_) open[k]->references.push_back(&r);
            break;
          }
        }
        if (!r.resolved) out_.unresolved_.push_back(&r);
      }
    }
  }

  // Every variable, by the order in which the walk entered its scope, and
  // within a scope in declaration order: the scopes' lists one after the
  // other, or without them the same order by a counting sort of all
  // variables (which are in declaration order) by scope.
  ArenaVector<const Variable*> variables_in_scope_order() {
    List<const Variable*> out(memory_);
    out.reserve(out_.variables_.size());
    if (lists_) {
      for (const Scope* s : out_.scopes_) out.insert(out.end(), s->variables.begin(), s->variables.end());
      return out;
    }
    List<uint32_t> first(out_.scopes_.size() + 1, 0, memory_);
    for (const Variable* v : out_.variables_) ++first[v->scope->order_ + 1];
    for (size_t i = 0; i < out_.scopes_.size(); ++i) first[i + 1] += first[i];
    out.resize(out_.variables_.size());
    for (const Variable* v : out_.variables_) out[first[v->scope->order_]++] = v;
    return out;
  }

  // Parameter default values cannot see the variables that the function
  // body declares: "function f(a = b) { var b }" reads an outer b.
  static bool visible_from_parameters(const Reference& r, const Variable& v) {
    const Scope* s = v.scope;
    if (s->kind != ScopeKind::Function || v.identifiers.empty()) return true;
    const Node* body = s->block->body();
    if (r.start >= body->start) return true;
    for (const Node* id : v.identifiers) {
      if (id->start < body->start) return true;
    }
    return false;
  }

  void statements(NodeList list) {
    for (const Node* n : list) visit(n);
  }

  // Declares the identifiers of a binding pattern in `scope`; default values
  // and computed keys are expressions of the current scope.
  void bind(const Node* p, Scope* scope, DeclarationKind kind) {
    if (!p) return;
    switch (p->type) {
      case NodeType::Identifier:
        declare(scope, p->name(), kind, p);
        break;
      case NodeType::ObjectPattern:
        for (const Node* prop : p->list) {
          if (prop->type == NodeType::Property) {
            if (prop->computed) visit(prop->key());
            bind(prop->value(), scope, kind);
          } else {
            bind(prop, scope, kind);
          }
        }
        break;
      case NodeType::ArrayPattern:
        for (const Node* e : p->list) bind(e, scope, kind);
        break;
      case NodeType::RestElement:
        bind(p->argument(), scope, kind);
        break;
      case NodeType::AssignmentPattern:
        bind(p->left(), scope, kind);
        visit(p->right());
        break;
      default:
        break;
    }
  }

  // An assignment target: identifiers are written (and read as well for
  // compound operators), everything else is evaluated.
  void assign(const Node* p, bool also_read) {
    if (!p) return;
    switch (p->type) {
      case NodeType::Identifier:
        reference(p, also_read, true);
        break;
      case NodeType::ParenthesizedExpression:
        assign(p->expression(), also_read);
        break;
      case NodeType::ObjectPattern:
        for (const Node* prop : p->list) {
          if (prop->type == NodeType::Property) {
            if (prop->computed) visit(prop->key());
            assign(prop->value(), false);
          } else {
            assign(prop, false);
          }
        }
        break;
      case NodeType::ArrayPattern:
        for (const Node* e : p->list) assign(e, false);
        break;
      case NodeType::RestElement:
        assign(p->argument(), false);
        break;
      case NodeType::AssignmentPattern:
        assign(p->left(), false);
        visit(p->right());
        break;
      default:
        visit(p);
        break;
    }
  }

  struct FunctionScopes {
    Scope* name_scope = nullptr;  // of a named function expression
    Scope* scope = nullptr;
  };

  // Opens the scopes of function `f` and declares its parameters.
  FunctionScopes enter_function(const Node* f) {
    FunctionScopes scopes;
    if (f->type == NodeType::FunctionExpression && f->id()) {
      scopes.name_scope = open(ScopeKind::FunctionExpressionName, f->id());
      declare(scopes.name_scope, f->id()->name(), DeclarationKind::FunctionExpressionName, f->id());
    }
    scopes.scope = open(ScopeKind::Function, f);
    if (f->type != NodeType::ArrowFunctionExpression) {
      declare(scopes.scope, "arguments", DeclarationKind::ImplicitArguments, nullptr);
    }
    for (const Node* p : f->params()) bind(p, scopes.scope, DeclarationKind::Parameter);
    return scopes;
  }

  void leave_function(FunctionScopes scopes) {
    close(scopes.scope);
    if (scopes.name_scope) close(scopes.name_scope);
  }

  void function(const Node* f) {
    FunctionScopes scopes = enter_function(f);
    const Node* body = f->body();
    if (body->type == NodeType::BlockStatement) {
      statements(body->list);
    } else {
      visit(body);
    }
    leave_function(scopes);
  }

  void class_definition(const Node* c) {
    if (c->type == NodeType::ClassDeclaration && c->id()) declare(current_, c->id()->name(), DeclarationKind::Class, c->id());
    Scope* scope = open(ScopeKind::Class, c);
    if (c->id()) {
      // A class declaration's name is bound twice, outside and inside the
      // class; the identifier stays the outer binding's.
      Variable* inner = declare(scope, c->id()->name(), DeclarationKind::Class,
                                c->type == NodeType::ClassExpression ? c->id() : nullptr);
      if (c->type == NodeType::ClassDeclaration) inner->identifiers.push_back(c->id());
    }
    visit(c->super_class());
    for (const Node* member : c->body()->list) {
      if (member->type == NodeType::StaticBlock) {
        Scope* block = open(ScopeKind::ClassStaticBlock, member);
        statements(member->list);
        close(block);
        continue;
      }
      if (member->computed) visit(member->key());
      if (member->type == NodeType::MethodDefinition) {
        function(member->value());
      } else if (member->value()) {
        Scope* init = open(ScopeKind::ClassFieldInitializer, member->value());
        visit(member->value());
        close(init);
      }
    }
    close(scope);
  }

  void declaration(const Node* d) {
    if (d->type == NodeType::VariableDeclaration) {
      variables(d);
    } else if (d->type == NodeType::FunctionDeclaration) {
      if (d->id()) declare(current_, d->id()->name(), DeclarationKind::Function, d->id());
      function(d);
    } else if (d->type == NodeType::ClassDeclaration) {
      class_definition(d);
    } else {
      visit(d);
    }
  }

  void variables(const Node* d) {
    DeclarationKind kind = declaration_kind(d->variable_kind());
    Scope* target = kind == DeclarationKind::Var ? const_cast<Scope*>(current_->variable_scope) : current_;
    for (const Node* declarator : d->list) {
      bind(declarator->id(), target, kind);
      visit(declarator->init());
    }
  }

  bool is_lexical(const Node* n) {
    return n && n->type == NodeType::VariableDeclaration && n->variable_kind() != VariableKind::Var;
  }

  // A link of a left-deep chain: its first child is the chain so far.
  static bool is_chain_link(const Node* n) {
    switch (n->type) {
      case NodeType::BinaryExpression:
      case NodeType::LogicalExpression:
      case NodeType::MemberExpression:
      case NodeType::CallExpression:
      case NodeType::TaggedTemplateExpression:
        return true;
      default:
        return false;
    }
  }

  // Chains such as "a + b + c" or "a.b(c).d" are as deep as they are long:
  // they are followed down their first children in a loop, and then the
  // other children of each link are visited from the innermost link out,
  // which is source order. Recursion thus follows only the nesting that
  // the parser bounds.
  void chain(const Node* n) {
    size_t base = spine_.size();
    for (; is_chain_link(n); n = n->a) spine_.push_back(n);
    visit(n);
    for (size_t i = spine_.size(); i-- > base;) {
      const Node* link = spine_[i];
      if (link->type == NodeType::MemberExpression) {
        if (link->computed) visit(link->property());
      } else if (link->type == NodeType::CallExpression) {
        for (const Node* argument : link->arguments()) visit(argument);
      } else {
        visit(link->b);  // the right operand or the template
      }
    }
    spine_.resize(base);
  }

  void visit(const Node* n) {
    if (!n) return;
    switch (n->type) {
      case NodeType::Identifier:
        reference(n, true, false);
        return;
      case NodeType::Literal:
      case NodeType::ThisExpression:
      case NodeType::Super:
      case NodeType::MetaProperty:
      case NodeType::PrivateIdentifier:
      case NodeType::TemplateElement:
      case NodeType::EmptyStatement:
      case NodeType::DebuggerStatement:
      case NodeType::BreakStatement:
      case NodeType::ContinueStatement:
      case NodeType::ExportAllDeclaration:
        return;
      case NodeType::VariableDeclaration:
      case NodeType::FunctionDeclaration:
      case NodeType::ClassDeclaration:
        declaration(n);
        return;
      case NodeType::FunctionExpression:
      case NodeType::ArrowFunctionExpression:
        function(n);
        return;
      case NodeType::ClassExpression:
        class_definition(n);
        return;
      case NodeType::BlockStatement: {
        Scope* s = open(ScopeKind::Block, n);
        statements(n->list);
        close(s);
        return;
      }
      case NodeType::ForStatement: {
        Scope* s = is_lexical(n->init()) ? open(ScopeKind::For, n) : nullptr;
        visit(n->init());
        visit(n->test());
        visit(n->update());
        visit(n->body());
        if (s) close(s);
        return;
      }
      case NodeType::ForInStatement:
      case NodeType::ForOfStatement: {
        Scope* s = is_lexical(n->left()) ? open(ScopeKind::For, n) : nullptr;
        if (n->left()->type == NodeType::VariableDeclaration) {
          variables(n->left());
        } else {
          assign(n->left(), false);
        }
        visit(n->right());
        visit(n->body());
        if (s) close(s);
        return;
      }
      case NodeType::CatchClause: {
        Scope* s = open(ScopeKind::Catch, n);
        bind(n->param(), s, DeclarationKind::CatchParameter);
        visit(n->body());
        close(s);
        return;
      }
      case NodeType::SwitchStatement: {
        visit(n->discriminant());
        Scope* s = open(ScopeKind::Switch, n);
        for (const Node* c : n->cases()) {
          visit(c->test());
          statements(c->list);
        }
        close(s);
        return;
      }
      case NodeType::LabeledStatement:
        visit(n->body());
        return;
      case NodeType::BinaryExpression:
      case NodeType::LogicalExpression:
      case NodeType::MemberExpression:
      case NodeType::CallExpression:
      case NodeType::TaggedTemplateExpression:
        chain(n);
        return;
      case NodeType::Property:
        if (n->computed) visit(n->key());
        visit(n->value());
        return;
      case NodeType::AssignmentExpression:
        assign(n->left(), n->op != Operator::Assign);
        visit(n->right());
        return;
      case NodeType::UpdateExpression:
        assign(n->argument(), true);
        return;
      case NodeType::ImportDeclaration:
        for (const Node* specifier : n->specifiers()) declare(current_, specifier->local()->name(), DeclarationKind::Import, specifier->local());
        return;
      case NodeType::ExportNamedDeclaration:
        if (n->declaration()) {
          declaration(n->declaration());
        } else if (!n->source()) {
          for (const Node* specifier : n->specifiers()) reference(specifier->local(), true, false);
        }
        return;
      case NodeType::ExportDefaultDeclaration:
        declaration(n->declaration());
        return;
      default:
        for_each_child(*n, [&](const Node& child) { visit(&child); });
        return;
    }
  }

  ScopeAnalysis& out_;
  bool lookups_;
  bool lists_;
  // The builder's working lists draw from the analysis' memory as well: a
  // few times the size of the final lists, released with them.
  template <typename T>
  using List = ArenaVector<T>;
  Arena* memory_;
  List<const Node*> spine_{memory_};  // the links of the chains being visited
  Scope* current_ = nullptr;
  uint32_t clock_ = 0;
  List<uint32_t> reference_times_{memory_};  // by reference index
  // The references not yet resolved, in walk order, with their name_bit().
  struct Pending {
    Reference* reference;
    uint64_t name_bit;
  };
  List<Pending> pending_{memory_};
  size_t search_steps_ = 0;  // references looked for in a scope so far
  bool given_up_ = false;    // on resolving as scopes close
  // The scopes begin_single_function() left open.
  Scope* root_ = nullptr;
  Scope* module_ = nullptr;
  FunctionScopes function_;
};

std::expected<ScopeAnalysis, SyntaxError> analyze_scopes(const Node& program, const ScopeOptions& options) {
  if (program.type != NodeType::Program) return std::unexpected(SyntaxError{"Not a program", program.start, program.end});
  // Built in place in the result: an analysis holds a dozen lists, and
  // moving them out would cost a short snippet more than its scopes.
  std::expected<ScopeAnalysis, SyntaxError> analysis(std::in_place, options.arena);
  ScopeBuilder(*analysis, options).run(program);
  return analysis;
}

SingleFunctionScopes::SingleFunctionScopes(const ScopeOptions& options) : options_(options) {
  options_.arena = nullptr;
}

SingleFunctionScopes::~SingleFunctionScopes() = default;

void SingleFunctionScopes::begin(const Node& program, const Node& function) {
  program_ = &program;
  function_ = &function;
  statements_ = 0;
  analysis_ = std::make_unique<ScopeAnalysis>(nullptr);
  builder_ = std::make_unique<ScopeBuilder>(*analysis_, options_);
  builder_->begin_single_function(program, function);
}

void SingleFunctionScopes::statement(const Node& statement) {
  ++statements_;
  builder_->body_statement(statement);
}

std::expected<ScopeAnalysis, SyntaxError> SingleFunctionScopes::finish(const Node& program) {
  // The walk saw this very program only if its one statement is the
  // function it began with, whose body holds as many statements as it got.
  bool seen = builder_ && &program == program_ && program.type == NodeType::Program &&
              program.list.size() == 1 && program.list[0] == function_ &&
              function_->type == NodeType::FunctionDeclaration && function_->body() &&
              function_->body()->type == NodeType::BlockStatement &&
              function_->body()->list.size() == statements_;
  if (!seen) return analyze_scopes(program, options_);
  builder_->end_single_function();
  builder_.reset();
  std::expected<ScopeAnalysis, SyntaxError> out(std::in_place, std::move(*analysis_));
  analysis_.reset();
  return out;
}

}  // namespace dravo::javascript
