#include "python_syntax/ast.h"

#include <new>

namespace dravo::python_syntax {
namespace {

// Released boxes kept for reuse, per thread, linked through their first
// bytes. Bounded, so that a thread that once held a huge tree gives the
// memory back; what is left is released when the thread ends.
class BoxStock {
 public:
  static constexpr size_t kMaxBoxes = 4096;

  // Boxes released later in the thread's exit (by objects destroyed after
  // this one) go straight back to the allocator: the stock stays full.
  ~BoxStock() {
    while (head_) ::operator delete(take());
    count_ = kMaxBoxes;
  }

  void* take() {
    Link* box = head_;
    if (!box) return nullptr;
    head_ = box->next;
    --count_;
    return box;
  }

  // False when the stock is full.
  bool give(void* box) {
    if (count_ == kMaxBoxes) return false;
    head_ = new (box) Link{head_};
    ++count_;
    return true;
  }

 private:
  struct Link {
    Link* next;
  };
  Link* head_ = nullptr;
  size_t count_ = 0;
};

thread_local BoxStock box_stock;

}  // namespace

void* Expr::operator new(size_t size) {
  if (size == sizeof(Expr)) {
    if (void* box = box_stock.take()) return box;
  }
  return ::operator new(size);
}

void Expr::operator delete(void* box) noexcept {
  if (box && box_stock.give(box)) return;
  ::operator delete(box);
}

const char* expr_kind_name(ExprKind kind) {
  static constexpr const char* kNames[] = {
      "BoolOp",        "NamedExpr",     "BinOp",           "UnaryOp",      "Lambda",
      "IfExp",         "Dict",          "Set",             "ListComp",     "SetComp",
      "DictComp",      "GeneratorExp",  "Await",           "Yield",        "YieldFrom",
      "Compare",       "Call",          "FString",         "TString",      "StringLiteral",
      "BytesLiteral",  "NumberLiteral", "BooleanLiteral",  "NoneLiteral",  "EllipsisLiteral",
      "Attribute",     "Subscript",     "Starred",         "Name",         "List",
      "Tuple",         "Slice",         "IpyEscapeCommand",
  };
  static_assert(std::size(kNames) == std::variant_size_v<ExprNode>);
  return kNames[static_cast<size_t>(kind)];
}

}  // namespace dravo::python_syntax
