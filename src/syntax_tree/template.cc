#include "syntax_tree/template.h"

#include <utility>

namespace dravo::syntax_tree {
namespace {

Node::WithBody* with_body(TemplateElement& e) {
  Node* node = e.node();
  return node == nullptr ? nullptr : std::get_if<Node::WithBody>(&node->variant);
}

const Node::WithBody* with_body(const TemplateElement& e) {
  const Node* node = e.node();
  return node == nullptr ? nullptr : std::get_if<Node::WithBody>(&node->variant);
}

// A copy of `e` in which a node body holds everything but its elements.
TemplateElement copy_one_level(const TemplateElement& e) {
  const Node::WithBody* from = with_body(e);
  if (from == nullptr) return e;  // No Template inside: a plain copy is flat.
  const Template& body = from->body;
  return TemplateElement{Node{Node::WithBody{
      from->start_tag, from->end_tag,
      Template({}, body.comments, body.used_variables, body.slots), from->used_variables,
      from->introduced_variables, from->comments, from->contains_fills}}};
}

// Copies `from` into the empty `to`, level by level.
void copy_elements(const List<TemplateElement>& from, List<TemplateElement>& to) {
  struct Job {
    const List<TemplateElement>* from;
    List<TemplateElement>* to;
  };
  std::vector<Job> jobs{{&from, &to}};
  while (!jobs.empty()) {
    Job job = jobs.back();
    jobs.pop_back();
    // The exact reservation keeps the addresses of the copied bodies stable
    // while later jobs fill them.
    job.to->reserve(job.from->size());
    for (const TemplateElement& e : *job.from) {
      job.to->push_back(copy_one_level(e));
      if (const Node::WithBody* source = with_body(e); source && !source->body.elements.empty()) {
        jobs.push_back({&source->body.elements, &with_body(job.to->back())->body.elements});
      }
    }
  }
}

// Equality of two elements, leaving out the elements of node bodies.
bool equal_one_level(const TemplateElement& a, const TemplateElement& b) {
  const Node::WithBody* x = with_body(a);
  const Node::WithBody* y = with_body(b);
  if (x == nullptr || y == nullptr) return x == y && a == b;  // Flat comparison.
  return x->start_tag == y->start_tag && x->end_tag == y->end_tag &&
         x->body.elements.size() == y->body.elements.size() &&
         x->body.comments == y->body.comments &&
         x->body.used_variables == y->body.used_variables && x->body.slots == y->body.slots &&
         x->used_variables == y->used_variables &&
         x->introduced_variables == y->introduced_variables && x->comments == y->comments &&
         x->contains_fills == y->contains_fills;
}

}  // namespace

Template::Template() = default;

Template::Template(List<TemplateElement> elements, List<Comment> comments,
                   UsedVariables used_variables, List<StaticNamedSlot> slots)
    : elements(std::move(elements)),
      comments(std::move(comments)),
      used_variables(std::move(used_variables)),
      slots(std::move(slots)) {}

Template::Template(const Template& other)
    : text(other.text),
      comments(other.comments),
      used_variables(other.used_variables),
      slots(other.slots) {
  copy_elements(other.elements, elements);
}

Template::Template(Template&& other) noexcept = default;

Template& Template::operator=(const Template& other) {
  if (this != &other) *this = Template(other);
  return *this;
}

Template& Template::operator=(Template&& other) noexcept = default;

Template::~Template() {
  // Take the element lists over level by level: each node body's list is
  // moved out (its elements stay where they are) before its node is
  // released, so every element goes with an empty body and no destructor
  // recurses.
  if (elements.empty()) return;
  std::vector<List<TemplateElement>> pending;
  pending.push_back(std::move(elements));
  while (!pending.empty()) {
    List<TemplateElement> level = std::move(pending.back());
    pending.pop_back();
    // Each element is released as soon as its body's list is taken, while
    // it is still in the cache: one pass over the level, from its end.
    while (!level.empty()) {
      if (Node::WithBody* node = with_body(level.back()); node && !node->body.elements.empty()) {
        pending.push_back(std::move(node->body.elements));
        node->body.elements.clear();
      }
      level.pop_back();
    }
  }
}

void leave_to_arena(Template& root) {
  if (root.text != nullptr && root.elements.in_arena() &&
      root.text->arena().owns(root.elements.data()) && !root.text->arena().holds_heap_records()) {
    root.elements.abandon();
    root.comments.abandon();
    root.used_variables.abandon();
    root.slots.abandon();
  }
}

bool operator==(const Template& a, const Template& b) {
  std::vector<std::pair<const Template*, const Template*>> pending{{&a, &b}};
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    if (x->elements.size() != y->elements.size()) return false;
    for (std::size_t i = 0; i < x->elements.size(); ++i) {
      if (!equal_one_level(x->elements[i], y->elements[i])) return false;
      if (const Node::WithBody* node = with_body(x->elements[i])) {
        pending.emplace_back(&node->body, &with_body(y->elements[i])->body);
      }
    }
    if (x->comments != y->comments || x->used_variables != y->used_variables ||
        x->slots != y->slots) {
      return false;
    }
  }
  return true;
}

}  // namespace dravo::syntax_tree
