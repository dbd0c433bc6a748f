/*
 * Builds Python layout documents in flat pools and prints them at a given width. Every node is an
 * index into one vector, with its children as a run in a shared id vector and its text as a slice
 * of one string, so children are always made before their parents. print first marks which nodes
 * must break in one pass in id order, then DocPrinter walks the tree with an explicit stack and
 * lays each group out flat when fits finds room for it. Trailing comments wait in a pending list
 * until the line ends.
 */
#include "formatter/python_doc.h"

#include <algorithm>
#include <type_traits>

#include "formatter/text_util.h"

namespace dravo::formatter {

// Large documents grow their pools as they go.
void DocArena::reserve(size_t tokens, size_t text_bytes) {
  // Reservations are capped at 4096 tokens: three nodes and three child ids per token, and at most
  // 32768 text bytes.
  constexpr size_t kMostTokens = 4096;
  tokens = std::min(tokens, kMostTokens);
  nodes_.reserve(tokens * 3);
  children_.reserve(tokens * 3);
  texts_.reserve(std::min(text_bytes, kMostTokens * 8));
}

void DocArena::clear() {
  // A long expression's pools are let go rather than kept for the short
  // ones that follow.
  constexpr size_t kKeptBytes = size_t{1} << 20;
  const auto reset = [](auto& pool, size_t element_size) {
    // A pool whose capacity exceeds 1 MiB is swapped with an empty one to free its memory; smaller
    // pools keep their capacity for reuse.
    if (pool.capacity() * element_size > kKeptBytes) {
      std::remove_reference_t<decltype(pool)>().swap(pool);
    } else {
      pool.clear();
    }
  };
  reset(nodes_, sizeof(Node));
  reset(texts_, 1);
  reset(children_, sizeof(DocId));
}

DocId DocArena::leaf(DocKind kind) {
  nodes_.push_back(Node{kind});
  // A node's id is its index in nodes_.
  return static_cast<DocId>(nodes_.size() - 1);
}

DocId DocArena::branch(DocKind kind, std::span<const DocId> children) {
  Node node{kind};
  // The children's ids are copied to the end of children_, so a node's children are one run from
  // first_child on.
  node.first_child = children_.size();
  node.child_count = static_cast<uint32_t>(children.size());
  children_.insert(children_.end(), children.begin(), children.end());
  nodes_.push_back(node);
  return static_cast<DocId>(nodes_.size() - 1);
}

DocId DocArena::add_text(DocKind kind, std::string_view text, uint32_t width) {
  Node node{kind};
  node.width = width;
  // The text is appended to the shared pool and the node keeps its offset and size there.
  node.text_start = texts_.size();
  node.text_size = text.size();
  texts_ += text;
  nodes_.push_back(node);
  return static_cast<DocId>(nodes_.size() - 1);
}

DocId DocArena::text(std::string_view text) {
  const size_t first_break = text.find('\n');
  // Width counts only the characters before the first line break; for "ab\ncd" it is 2.
  const auto width = static_cast<uint32_t>(count_chars(text.substr(0, first_break)));
  return add_text(DocKind::kText, text, width);
}

DocId DocArena::trailing_comment(std::string_view text) {
  // Comments get width 0, so fits never counts them toward a line's length.
  return add_text(DocKind::kTrailingComment, text, 0);
}

DocId DocArena::own_line_comment(std::string_view text) {
  return add_text(DocKind::kOwnLineComment, text, 0);
}

// Children are always created before their parents, so one pass in id order
// sees every child before its parent.
void DocArena::propagate_breaks(DocId root) {
  // Nodes made after `root` are not visited.
  for (DocId id = 0; id <= root && id < nodes_.size(); ++id) {
    Node& node = nodes_[id];
    // A node breaks if it is a break marker or a comment, or if any child breaks; only groups
    // record this as must_break.
    bool b = node.kind == DocKind::kBreakParent || node.kind == DocKind::kTrailingComment ||
             node.kind == DocKind::kOwnLineComment;
    for (DocId child : children_of(node)) b = b || nodes_[child].breaks;
    node.breaks = b;
    if (node.kind == DocKind::kGroup) node.must_break = b;
  }
}

namespace {

enum class Mode : uint8_t { kFlat, kBreak };

}  // namespace

class DocPrinter {
 public:
  DocPrinter(const DocArena& arena, size_t width, size_t indent_width)
      : arena_(arena), nodes_(arena.nodes_), width_(width), indent_width_(indent_width) {}

  // The root starts in break mode at indent 0.
  std::string run(DocId root) {
    // One allocation each instead of one per doubling.
    stack_.reserve(kFirstCapacity);
    work_.reserve(kFirstCapacity);
    stack_.push_back({0, Mode::kBreak, root});
    while (!stack_.empty()) {
      const Cmd cmd = stack_.back();
      stack_.pop_back();
      step(cmd);
    }
    flush_pending();
    return std::move(out_);
  }

 private:
  struct Cmd {
    size_t indent;
    Mode mode;
    DocId id;
  };
  static constexpr size_t kFirstCapacity = 32;

  void push_children(const Cmd& cmd, size_t indent, Mode mode) {
    const auto children = arena_.children_of(nodes_[cmd.id]);
    // Children are pushed last to first, so the first child is popped and printed first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack_.push_back({indent, mode, *it});
  }

  void step(const Cmd& cmd) {
    const auto& node = nodes_[cmd.id];
    switch (node.kind) {
      case DocKind::kText:
        write_text(arena_.text_of(node), node.width, cmd.indent);
        break;
      case DocKind::kConcat:
        push_children(cmd, cmd.indent, cmd.mode);
        break;
      case DocKind::kIndent:
        push_children(cmd, cmd.indent + indent_width_, cmd.mode);
        break;
      case DocKind::kGroup: {
        Mode mode = Mode::kBreak;
        // A group goes flat unless it must break, either because its parent is already flat or
        // because fits finds room.
        if (!node.must_break && (cmd.mode == Mode::kFlat || fits(cmd.id))) mode = Mode::kFlat;
        push_children(cmd, cmd.indent, mode);
        break;
      }
      case DocKind::kLine:
        // A line is a space when flat and a line break when broken; a soft line prints only when
        // broken.
        if (cmd.mode == Mode::kFlat) write_text(" ", 1, cmd.indent);
        else newline(cmd.indent);
        break;
      case DocKind::kSoftLine:
        if (cmd.mode == Mode::kBreak) newline(cmd.indent);
        break;
      case DocKind::kTrailingComma:
        // Never between a comment and the token it follows.
        if (cmd.mode == Mode::kBreak && pending_.empty()) write_text(",", 1, cmd.indent);
        break;
      case DocKind::kTrailingComment:
        // A trailing comment waits in pending_ until the line ends.
        pending_.push_back(arena_.text_of(node));
        break;
      case DocKind::kOwnLineComment:
        // An own-line comment starts a new line unless already at one, and the line after it
        // starts fresh too.
        if (!at_line_start_) newline(cmd.indent);
        raw_write(arena_.text_of(node), count_chars(arena_.text_of(node)));
        newline(cmd.indent);
        break;
      case DocKind::kBreakParent:
        break;
    }
  }

  // Whether the group `id` fits flat on the rest of the current line,
  // followed by what comes after it up to the next line break.
  bool fits(DocId id) const {
    // Goes below zero once the flat text overflows the line, which ends the loop with false.
    long remaining = static_cast<long>(width_) - static_cast<long>(column_);
    std::vector<std::pair<Mode, DocId>>& work = work_;
    work.clear();
    const auto first = arena_.children_of(nodes_[id]);
    for (auto it = first.rbegin(); it != first.rend(); ++it) work.push_back({Mode::kFlat, *it});
    // After the group's own children run out, the commands still on the stack are measured from
    // the top down, in their own modes, since they print next on the same line.
    size_t rest = stack_.size();
    while (remaining >= 0) {
      if (work.empty()) {
        if (rest == 0) return true;
        --rest;
        work.push_back({stack_[rest].mode, stack_[rest].id});
        continue;
      }
      const auto [mode, doc] = work.back();
      work.pop_back();
      const auto& node = nodes_[doc];
      switch (node.kind) {
        case DocKind::kText:
          // A string literal spanning lines never makes its group break:
          // its later lines keep their columns wherever it starts.
          if (arena_.text_of(node).find('\n') != std::string_view::npos) return true;
          remaining -= node.width;
          break;
        case DocKind::kConcat:
        case DocKind::kIndent:
        case DocKind::kGroup: {
          // A group that must break is measured in break mode, so its first line break ends the
          // measurement.
          const Mode m = node.kind == DocKind::kGroup && node.must_break ? Mode::kBreak : mode;
          const auto children = arena_.children_of(node);
          for (auto it = children.rbegin(); it != children.rend(); ++it) work.push_back({m, *it});
          break;
        }
        case DocKind::kLine:
          // A line break in break mode ends the current line, so everything measured so far fits.
          if (mode == Mode::kBreak) return true;
          remaining -= 1;
          break;
        case DocKind::kSoftLine:
          if (mode == Mode::kBreak) return true;
          break;
        case DocKind::kTrailingComma:
          // A trailing comma takes a column only where it prints, in break mode.
          if (mode == Mode::kBreak) remaining -= 1;
          break;
        case DocKind::kOwnLineComment:
          return true;
        case DocKind::kTrailingComment:
        case DocKind::kBreakParent:
          break;
      }
    }
    return false;
  }

  void raw_write(std::string_view text, size_t width) {
    out_ += text;
    // After a line break in the text, the column is the character count of its last line.
    const size_t last_break = text.rfind('\n');
    if (last_break == std::string_view::npos) {
      column_ += width;
    } else {
      column_ = count_chars(text.substr(last_break + 1));
    }
    if (!text.empty()) at_line_start_ = false;
  }

  void write_text(std::string_view text, size_t width, size_t indent) {
    if (text.empty()) return;
    // Text of spaces only is dropped at the start of a line or while a comment is pending, so no
    // line starts or ends with stray spaces.
    if (std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; })) {
      if (!at_line_start_ && pending_.empty()) raw_write(text, width);
      return;
    }
    // Non-space text after a trailing comment goes on a new line.
    if (!pending_.empty()) newline(indent);  // a comment ends its line
    raw_write(text, width);
  }

  void flush_pending() {
    for (const auto& comment : pending_) {
      while (!out_.empty() && out_.back() == ' ') out_.pop_back();
      out_ += "  ";
      out_ += comment;
    }
    pending_.clear();
  }

  void newline(size_t indent) {
    flush_pending();
    while (!out_.empty() && out_.back() == ' ') out_.pop_back();
    // An empty output or one already ending in a line break gets no extra break, only the indent.
    if (!out_.empty() && out_.back() != '\n') out_ += '\n';
    out_.append(indent, ' ');
    column_ = indent;
    at_line_start_ = true;
  }

  const DocArena& arena_;
  const std::vector<DocArena::Node>& nodes_;
  size_t width_;
  size_t indent_width_;
  std::vector<Cmd> stack_;
  // The scratch list of `fits`, kept between calls.
  mutable std::vector<std::pair<Mode, DocId>> work_;
  // Views into the arena's text pool, which the printer does not change.
  std::vector<std::string_view> pending_;
  std::string out_;
  size_t column_ = 0;
  bool at_line_start_ = true;
};

std::string DocArena::print(DocId root, size_t width, size_t indent_width) {
  // Break flags must be set before printing, since groups read must_break.
  propagate_breaks(root);
  return DocPrinter(*this, width, indent_width).run(root);
}

}  // namespace dravo::formatter
