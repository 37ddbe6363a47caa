// Text KeyValues read into a tree: a tokenizer of quoted and bare tokens, braces and comments,
// and a parser over it that bounds the nesting and the number of fields.
#include "core/textkv.h"

#include "core/lower.h"

#include <optional>

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

struct Token {
  enum Kind { text, open, close, end } kind = end;
  std::string s;
  bool quoted = false;
  size_t line = 1;
  // A bare token in square brackets: a condition.
  bool condition() const { return kind == text && !quoted && s.size() >= 2 && s.front() == '[' && s.back() == ']'; }
};

class Lexer {
 public:
  explicit Lexer(std::string_view t) : t_(t) {
    if (t_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
  }

  Result<Token> next() {
    skip();
    Token k;
    k.line = line_;
    if (at_ >= t_.size()) return k;
    char c = t_[at_];
    if (c == '{' || c == '}') {
      at_++;
      k.kind = c == '{' ? Token::open : Token::close;
      return k;
    }
    k.kind = Token::text;
    if (c == '"') {
      k.quoted = true;
      at_++;
      for (;;) {
        if (at_ >= t_.size()) return Error(strf("line %zu: a quoted text that never ends", k.line));
        char d = t_[at_++];
        if (d == '"') break;
        if (d == '\n') line_++;
        if (d == '\\' && at_ < t_.size()) {
          char e = t_[at_];
          const char* undone = e == 'n' ? "\n" : e == 't' ? "\t" : e == '\\' ? "\\" : e == '"' ? "\"" : nullptr;
          if (undone) {
            k.s += undone;
            at_++;
            continue;
          }
        }
        k.s.push_back(d);
      }
      return k;
    }
    while (at_ < t_.size() && !blank(t_[at_]) && t_[at_] != '{' && t_[at_] != '}' && t_[at_] != '"') k.s.push_back(t_[at_++]);
    return k;
  }

 private:
  void skip() {
    for (;;) {
      while (at_ < t_.size() && blank(t_[at_])) {
        if (t_[at_] == '\n') line_++;
        at_++;
      }
      if (t_.substr(at_, 2) != "//") return;
      while (at_ < t_.size() && t_[at_] != '\n') at_++;
    }
  }

  std::string_view t_;
  size_t at_ = 0;
  size_t line_ = 1;
};

class Parser {
 public:
  explicit Parser(std::string_view t) : lex_(t) {}

  // The fields up to the "}" of the map that depth says is open, or to the end of the text at
  // depth 0.
  Error list(std::vector<TextKv>& out, size_t depth) {
    for (;;) {
      auto key = take();
      if (!key.ok()) return key.error();
      if (key->kind == Token::end) {
        if (depth > 0) return Error(strf("line %zu: the text ends inside a map", key->line));
        return {};
      }
      if (key->kind == Token::close) {
        if (depth == 0) return Error(strf("line %zu: a \"}\" that closes nothing", key->line));
        return {};
      }
      if (key->kind == Token::open) return Error(strf("line %zu: a \"{\" where a key should be", key->line));
      if (++count_ > textKvMaxFields) return Error(strf("line %zu: more than %zu fields", key->line, textKvMaxFields));
      TextKv f;
      f.key = std::move(key->s);
      auto v = take();
      if (!v.ok()) return v.error();
      if (v->condition()) {
        v = take();
        if (!v.ok()) return v.error();
      }
      if (v->kind == Token::open) {
        if (depth + 1 >= textKvMaxDepth) return Error(strf("line %zu: maps nested deeper than %zu levels", v->line, textKvMaxDepth));
        f.table = true;
        if (Error e = list(f.fields, depth + 1)) return e;
      } else if (v->kind == Token::text) {
        f.value = std::move(v->s);
        // A condition after a value belongs to it.
        auto after = take();
        if (!after.ok()) return after.error();
        if (!after->condition()) held_ = std::move(*after);
      } else {
        return Error(strf("line %zu: a key without a value", v->line));
      }
      out.push_back(std::move(f));
    }
  }

 private:
  Result<Token> take() {
    if (held_) {
      Token t = std::move(*held_);
      held_.reset();
      return t;
    }
    return lex_.next();
  }

  Lexer lex_;
  std::optional<Token> held_;
  size_t count_ = 0;
};

}  // namespace

const TextKv* TextKv::find(std::string_view k) const {
  for (const TextKv& f : fields)
    if (sameAsciiCase(f.key, k)) return &f;
  return nullptr;
}

Result<std::vector<TextKv>> parseTextKv(std::string_view text) {
  std::vector<TextKv> top;
  Parser p(text);
  if (Error e = p.list(top, 0)) return e;
  return top;
}
