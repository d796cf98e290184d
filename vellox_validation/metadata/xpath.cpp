/*
 * Decides whether a text is one syntactically valid XPath 1.0 expression, in two passes. tokenize
 * turns the text into a flat list of Token kinds and drops the token text; it settles the section
 * 3.7 ambiguities from the previous token and from what follows a name. is_xpath_expression then
 * feeds the tokens one at a time to advance, a state machine whose only memory besides the current
 * State is a stack of Frames for the open brackets. The text is accepted when every token is
 * taken, no bracket is left open and the final state is one where an expression may end.
 */
#include "vellox_validation/metadata/xpath.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "vellox_validation/core/text.hpp"

namespace vellox::metadata {
namespace {

// Expression tokens (XPath 1.0 section 3.7). The binary operators other than
// '/', '//', '|' and '-' share one kind: recognising an expression does not
// depend on their precedence.
enum class Token : std::uint8_t {
  LeftParen, RightParen, LeftBracket, RightBracket, Dot, DotDot, At, Comma, ColonColon,
  NameTest, NodeType, PiNodeType, FunctionName, AxisName, Literal, Number, Variable,
  Slash, DoubleSlash, Pipe, Minus, BinaryOperator,
};

// The tokens that section 3.7 calls operators; after one of them a '*' or a name starts an operand
// rather than being an operator.
bool is_operator(Token t) {
  return t == Token::Slash || t == Token::DoubleSlash || t == Token::Pipe || t == Token::Minus ||
         t == Token::BinaryOperator;
}

// Only these four characters count as space between tokens; other Unicode spaces make tokenize
// fail.
bool is_xpath_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// NCName characters (Namespaces in XML, with the name character ranges of
// XML 1.0 fifth edition); ':' is not one.
bool is_name_start(char32_t c) {
  // ASCII letters and '_' are checked first; the ranges below cover the remaining start
  // characters, skipping 0xD7, 0xF7 and the surrogate block.
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') return true;
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool is_name_char(char32_t c) {
  // Adds the characters that may follow the first one: '-', '.', digits, 0xB7 and the combining
  // ranges.
  return is_name_start(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || c == 0x203F || c == 0x2040;
}

// Reads an NCName at `position`; false (position unchanged) when none starts there.
bool read_ncname(std::string_view text, std::size_t& position) {
  // next_code_point advances only the local copies, so `position` moves only once a whole name has
  // been read. For example, "ab:c" read at 0 stops at the ':' and leaves position at 2.
  std::size_t at = position;
  if (at >= text.size() || !is_name_start(next_code_point(text, at))) return false;
  std::size_t end = at;
  while (end < text.size()) {
    std::size_t next = end;
    if (!is_name_char(next_code_point(text, next))) break;
    end = next;
  }
  position = end;
  return true;
}

// The thirteen axis names of section 2.2; a name followed by '::' must be one of these.
constexpr std::array<std::string_view, 13> axis_names = {
    "ancestor", "ancestor-or-self", "attribute", "child", "descendant", "descendant-or-self", "following",
    "following-sibling", "namespace", "parent", "preceding", "preceding-sibling", "self"};

bool is_axis_name(std::string_view name) {
  for (std::string_view axis : axis_names) {
    if (axis == name) return true;
  }
  return false;
}

// Returns the index of the first non-space character at or after `position`, or text.size() when
// only space remains.
std::size_t skip_space(std::string_view text, std::size_t position) {
  while (position < text.size() && is_xpath_space(text[position])) ++position;
  return position;
}

// Splits the text into tokens, applying the disambiguation rules of section
// 3.7: after a token that ends an operand, '*' multiplies and a name is an
// operator name; a name followed by '(' names a function or node type, one
// followed by '::' an axis.
std::optional<std::vector<Token>> tokenize(std::string_view text) {
  // Only the kinds are kept: the recogniser's decisions never depend on a token's text.
  std::vector<Token> tokens;
  std::size_t i = 0;
  auto operand_ended = [&] {
    if (tokens.empty()) return false;
    Token last = tokens.back();
    return !(last == Token::At || last == Token::ColonColon || last == Token::LeftParen ||
             last == Token::LeftBracket || last == Token::Comma || is_operator(last));
  };
  // Each pass skips space first and then consumes exactly one token; every failing branch returns
  // nullopt, so any unrecognised character rejects the whole text.
  while ((i = skip_space(text, i)) < text.size()) {
    char c = text[i];
    char next = i + 1 < text.size() ? text[i + 1] : '\0';
    switch (c) {
      case '(': tokens.push_back(Token::LeftParen), ++i; continue;
      case ')': tokens.push_back(Token::RightParen), ++i; continue;
      case '[': tokens.push_back(Token::LeftBracket), ++i; continue;
      case ']': tokens.push_back(Token::RightBracket), ++i; continue;
      case ',': tokens.push_back(Token::Comma), ++i; continue;
      case '@': tokens.push_back(Token::At), ++i; continue;
      case '|': tokens.push_back(Token::Pipe), ++i; continue;
      case '-': tokens.push_back(Token::Minus), ++i; continue;
      case '+': case '=': tokens.push_back(Token::BinaryOperator), ++i; continue;
      case '<': case '>':
        tokens.push_back(Token::BinaryOperator);
        // "<=" and ">=" are one token; "<" followed by anything else is taken alone.
        i += next == '=' ? 2 : 1;
        continue;
      case '!':
        // '!' exists only as part of "!=".
        if (next != '=') return std::nullopt;
        tokens.push_back(Token::BinaryOperator), i += 2;
        continue;
      case '/':
        tokens.push_back(next == '/' ? Token::DoubleSlash : Token::Slash);
        i += next == '/' ? 2 : 1;
        continue;
      case ':':
        // A lone ':' is valid only inside a QName, which the name branches below consume
        // themselves; reaching it here means it stands between tokens.
        if (next != ':') return std::nullopt;
        tokens.push_back(Token::ColonColon), i += 2;
        continue;
      case '*':
        // For example, "2*3" gives Number, BinaryOperator, Number, while "@*" gives At, NameTest.
        tokens.push_back(operand_ended() ? Token::BinaryOperator : Token::NameTest), ++i;
        continue;
      case '"': case '\'': {
        // XPath 1.0 literals have no escapes, so the literal ends at the next identical quote; an
        // unclosed quote rejects the text.
        std::size_t close = text.find(c, i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        tokens.push_back(Token::Literal), i = close + 1;
        continue;
      }
      case '$': {
        ++i;
        if (!read_ncname(text, i)) return std::nullopt;
        // A variable name is a QName: an optional "prefix:" part, but not "::", which would make
        // it an axis.
        if (i + 1 < text.size() && text[i] == ':' && text[i + 1] != ':') {
          ++i;
          if (!read_ncname(text, i)) return std::nullopt;
        }
        tokens.push_back(Token::Variable);
        continue;
      }
      default: break;
    }
    // ".." is checked before numbers and '.', which would otherwise take its first character
    // alone.
    if (c == '.' && next == '.') {
      tokens.push_back(Token::DotDot), i += 2;
      continue;
    }
    // Numbers are digits with an optional fraction, or a '.' followed by digits. For example, "1."
    // and ".5" are each one Number, and "1.2.3" splits into Number "1.2" and Number ".3".
    if (is_ascii_digit(c) || (c == '.' && is_ascii_digit(next))) {
      while (i < text.size() && is_ascii_digit(text[i])) ++i;
      if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_ascii_digit(text[i])) ++i;
      }
      tokens.push_back(Token::Number);
      continue;
    }
    if (c == '.') {
      tokens.push_back(Token::Dot), ++i;
      continue;
    }
    std::size_t start = i;
    if (!read_ncname(text, i)) return std::nullopt;
    std::string_view name = text.substr(start, i - start);
    // In operator position only the four operator names are allowed; "a b" fails here because "b"
    // follows an operand.
    if (operand_ended()) {
      if (name != "and" && name != "or" && name != "div" && name != "mod") return std::nullopt;
      tokens.push_back(Token::BinaryOperator);
      continue;
    }
    bool prefixed = false;
    // A name followed by a single ':' is a QName or the wildcard "prefix:*". The second check
    // leaves "child::" to the axis test below.
    if (i + 1 < text.size() && text[i] == ':' && text[i + 1] != ':') {
      if (text[i + 1] == '*') {
        tokens.push_back(Token::NameTest), i += 2;
        continue;
      }
      ++i;
      if (!read_ncname(text, i)) return std::nullopt;
      prefixed = true;
    }
    // Space may separate a name from the '(' or '::' that decides its kind, so "text ()" is still
    // a node type.
    std::size_t after = skip_space(text, i);
    if (after < text.size() && text[after] == '(') {
      // Node types are matched only without a prefix; "p:text(" is a function call.
      if (!prefixed && (name == "comment" || name == "text" || name == "node")) {
        tokens.push_back(Token::NodeType);
      } else if (!prefixed && name == "processing-instruction") {
        tokens.push_back(Token::PiNodeType);
      } else {
        tokens.push_back(Token::FunctionName);
      }
    } else if (after + 1 < text.size() && text[after] == ':' && text[after + 1] == ':') {
      // A prefixed name or an unknown axis before '::' cannot be an axis specifier, and the text
      // is rejected.
      if (prefixed || !is_axis_name(name)) return std::nullopt;
      tokens.push_back(Token::AxisName);
    } else {
      // Anything else, prefixed or not, is a plain name test.
      tokens.push_back(Token::NameTest);
    }
  }
  return tokens;
}

// Where the recogniser stands. The binary operators (section 3.4 to 3.5) may
// join operands in any order, so an expression is a run of operands, each a
// path or filter expression optionally preceded by unary minus signs, with
// operators between them; only brackets nest.
enum class State : std::uint8_t {
  Operand,           // unary '-' allowed
  PathOnly,          // after '|': a path expression, no '-'
  AfterRoot,         // after a leading '/': a step may follow
  StepRequired,      // after '//' or a '/' inside a path
  AxisColons,        // after an axis name
  NodeTestRequired,  // after '::' or '@'
  NodeTypeOpen,      // after comment, text, node
  NodeTypeClose,
  PiOpen,            // after processing-instruction
  PiLiteralOrClose,
  PiClose,
  FunctionOpen,
  ArgumentsStart,
  AfterPrimary,      // a filter expression: predicates or a path may follow
  AfterStep,         // a step: predicates or a further step may follow
  AfterAbbreviated,  // '.' or '..': a further step may follow
  AfterOperand,      // an operator, or the end of the enclosing bracket
};

// What an open bracket was opened for. The matching close is allowed only for the right kind, and
// Comma only inside Arguments.
enum class Frame : std::uint8_t { Group, Arguments, FilterPredicate, StepPredicate };

// The tokens that can begin a relative location path; after a leading '/' they continue the path,
// and anything else leaves '/' as the whole root path.
bool starts_step(Token t) {
  return t == Token::NameTest || t == Token::NodeType || t == Token::PiNodeType || t == Token::AxisName ||
         t == Token::At || t == Token::Dot || t == Token::DotDot;
}

// The states where the text may end. For example, "a +" ends in Operand and "@" in
// NodeTestRequired, so both are rejected.
bool is_complete(State s) {
  return s == State::AfterRoot || s == State::AfterPrimary || s == State::AfterStep ||
         s == State::AfterAbbreviated || s == State::AfterOperand;
}

// Advances over one token; a state change that needs the same token again
// loops. False when the token cannot stand here.
bool advance(State& state, std::vector<Frame>& frames, Token t) {
  // Each `continue` re-examines the same token in a state closer to consuming it. The chains end
  // after a few steps, e.g. Operand, then PathOnly, then StepRequired, then NodeTestRequired, so
  // the loop always returns.
  for (;;) {
    switch (state) {
      case State::Operand:
        // Unary minus may repeat, as in "--1", without leaving this state.
        if (t == Token::Minus) return true;
        state = State::PathOnly;
        continue;
      case State::PathOnly:
        switch (t) {
          case Token::LeftParen: frames.push_back(Frame::Group), state = State::Operand; return true;
          case Token::Literal: case Token::Number: case Token::Variable: state = State::AfterPrimary; return true;
          case Token::FunctionName: state = State::FunctionOpen; return true;
          case Token::Slash: state = State::AfterRoot; return true;
          case Token::DoubleSlash: state = State::StepRequired; return true;
          // Anything else must start a relative location path; StepRequired rejects the token if
          // it cannot.
          default: state = State::StepRequired; continue;
        }
      case State::AfterRoot:
        // The token is handled again in the chosen state: "/a" continues into a step, while "/ |
        // b" treats '/' as a complete operand.
        state = starts_step(t) ? State::StepRequired : State::AfterOperand;
        continue;
      case State::StepRequired:
        switch (t) {
          case Token::Dot: case Token::DotDot: state = State::AfterAbbreviated; return true;
          case Token::At: state = State::NodeTestRequired; return true;
          case Token::AxisName: state = State::AxisColons; return true;
          case Token::NameTest: case Token::NodeType: case Token::PiNodeType:
            state = State::NodeTestRequired;
            // A bare NameTest or node type is a step on the abbreviated child axis, handled as if
            // "child::" preceded it.
            continue;
          default: return false;
        }
      case State::AxisColons:
        if (t != Token::ColonColon) return false;
        state = State::NodeTestRequired;
        return true;
      case State::NodeTestRequired:
        switch (t) {
          case Token::NameTest: state = State::AfterStep; return true;
          case Token::NodeType: state = State::NodeTypeOpen; return true;
          case Token::PiNodeType: state = State::PiOpen; return true;
          default: return false;
        }
      case State::NodeTypeOpen:
        if (t != Token::LeftParen) return false;
        state = State::NodeTypeClose;
        return true;
      case State::NodeTypeClose:
      case State::PiClose:
        if (t != Token::RightParen) return false;
        state = State::AfterStep;
        return true;
      case State::PiOpen:
        if (t != Token::LeftParen) return false;
        state = State::PiLiteralOrClose;
        return true;
      case State::PiLiteralOrClose:
        // processing-instruction() takes an optional literal target; without one, the same token
        // must be the ')'.
        if (t == Token::Literal) {
          state = State::PiClose;
          return true;
        }
        state = State::PiClose;
        continue;
      case State::FunctionOpen:
        if (t != Token::LeftParen) return false;
        frames.push_back(Frame::Arguments);
        state = State::ArgumentsStart;
        return true;
      case State::ArgumentsStart:
        // An empty argument list closes at once; otherwise the token starts the first argument as
        // a full expression.
        if (t == Token::RightParen) {
          frames.pop_back();
          state = State::AfterPrimary;
          return true;
        }
        state = State::Operand;
        continue;
      case State::AfterPrimary:
      case State::AfterStep:
        if (t == Token::LeftBracket) {
          // The frame records whether the predicate followed a filter expression or a step, so
          // that ']' can return to the matching state.
          frames.push_back(state == State::AfterPrimary ? Frame::FilterPredicate : Frame::StepPredicate);
          state = State::Operand;
          return true;
        }
        [[fallthrough]];
      case State::AfterAbbreviated:
        // A '/' or '//' after a primary, a step or an abbreviated step continues the path with
        // another step.
        if (t == Token::Slash || t == Token::DoubleSlash) {
          state = State::StepRequired;
          return true;
        }
        // Anything else ends the operand; AfterOperand then decides whether the token is an
        // operator or a closing bracket.
        state = State::AfterOperand;
        continue;
      case State::AfterOperand:
        switch (t) {
          case Token::BinaryOperator: case Token::Minus: state = State::Operand; return true;
          case Token::Pipe: state = State::PathOnly; return true;
          case Token::RightParen:
            // ')' closes a group or an argument list; either result acts as a primary, so
            // predicates and paths may follow it, as in "(a|b)[1]/c".
            if (frames.empty() || (frames.back() != Frame::Group && frames.back() != Frame::Arguments)) return false;
            frames.pop_back();
            state = State::AfterPrimary;
            return true;
          case Token::RightBracket: {
            if (frames.empty() || (frames.back() != Frame::FilterPredicate && frames.back() != Frame::StepPredicate)) {
              return false;
            }
            // The return state is read from the frame before it is popped.
            state = frames.back() == Frame::FilterPredicate ? State::AfterPrimary : State::AfterStep;
            frames.pop_back();
            return true;
          }
          case Token::Comma:
            // A comma separates arguments and is rejected anywhere else, including directly inside
            // a group or predicate.
            if (frames.empty() || frames.back() != Frame::Arguments) return false;
            state = State::Operand;
            return true;
          default: return false;
        }
    }
    return false;
  }
}

}  // namespace

bool is_xpath_expression(std::string_view text) {
  // The empty text, or text with only space, has no tokens and is not an expression.
  auto tokens = tokenize(text);
  if (!tokens || tokens->empty()) return false;
  // Example "a[1]/b": 'a' gives AfterStep, '[' pushes StepPredicate, '1' gives AfterPrimary, ']'
  // passes through AfterOperand, pops and returns to AfterStep, '/' needs a step and 'b' supplies
  // it.
  State state = State::Operand;
  // Open brackets; one entry per token at most, so bounded by the text.
  std::vector<Frame> frames;
  for (Token t : *tokens) {
    if (!advance(state, frames, t)) return false;
  }
  // Text ending inside a bracket, as in "f(a", still has a frame open and is rejected even if its
  // last state could end an expression.
  return frames.empty() && is_complete(state);
}

}  // namespace vellox::metadata
