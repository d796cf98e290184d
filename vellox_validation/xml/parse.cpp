// Builds the tree from expat's events. Expat runs without its own namespace
// processing: with it, every prefixed attribute copies its whole namespace
// URI, so a long URI used by many attributes costs quadratic time. Prefixes
// are resolved here instead, against interned URIs, with the same checks
// and messages that expat's namespace mode has.
#include <expat.h>

#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "vellox_validation/core/format.hpp"
#include "vellox_validation/xml/document.hpp"

namespace vellox::xml {
namespace {

using detail::no_index;
using detail::StringRef;

// These are the two reserved namespace URIs. `declare` refuses to bind either one to any other
// prefix or as the default namespace.
constexpr std::string_view xml_namespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view xmlns_namespace = "http://www.w3.org/2000/xmlns/";

// Offsets are 32-bit; expat also takes the length as an int.
constexpr std::size_t max_text_size = std::size_t{1} << 30;

// The transparent hash, together with `std::equal_to<>` on the maps, lets `find` take a
// string_view without building a std::string key.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct QualifiedName {
  std::string_view prefix;
  std::string_view local;
};

// A name with at most one colon, not at either end; nothing otherwise.
std::optional<QualifiedName> split_name(std::string_view name) {
  // At most one colon is allowed, and not at either end. For example, "rdf:about" splits into
  // prefix "rdf" and local "about", "about" has an empty prefix, and ":x", "x:" and "a:b:c" give
  // nothing.
  std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return QualifiedName{{}, name};
  if (colon == 0 || colon + 1 == name.size() || name.find(':', colon + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  return QualifiedName{name.substr(0, colon), name.substr(colon + 1)};
}

class TreeBuilder {
 public:
  TreeBuilder(XML_Parser parser, detail::Tree& tree, const ParseOptions& options)
      : parser_(parser), tree_(tree), options_(options) {
    // Node 0 is the root. It spans the whole source and is the bottom entry of the open-element
    // stack, so top-level nodes become its children.
    tree_.nodes.push_back(detail::NodeData{});
    tree_.nodes[0].end = static_cast<std::uint32_t>(tree_.source.size());
    open_.push_back(Open{0, no_index, 0});
    // The outermost default namespace is "none". The `xml` prefix is bound in advance and never
    // unwound, because it is not recorded in `undo_`.
    default_namespace_.push_back(StringRef{});
    prefixes_[std::string("xml")].push_back(intern(xml_namespace));
  }

  // This holds the first failure only. Every event handler returns immediately once it is set, so
  // the tree need not stay consistent after a failure.
  std::optional<ParseError> error;

  void start_element(const XML_Char* raw_name, const XML_Char** attributes) {
    if (error) return;
    end_text();
    // Recording the binding log's size lets end_element undo exactly the declarations made on this
    // element.
    std::size_t mark = undo_.size();
    // Declarations are applied before any name is resolved, so an element's own prefix can use a
    // binding it declares, as in `<x:a xmlns:x="u">`.
    for (std::size_t i = 0; attributes[i]; i += 2) {
      if (!declare(attributes[i], attributes[i + 1])) return;
    }
    auto name = resolve(raw_name, true);
    if (!name) return;
    // The byte count of a start-element event is the length of the start tag. The element's range
    // therefore covers the tag until end_element extends it.
    std::uint32_t index = add_node(NodeKind::Element, XML_GetCurrentByteCount(parser_));
    if (index == no_index) return;
    auto& node = tree_.nodes[index];
    node.namespace_uri = name->namespace_uri;
    node.name = name->local;
    node.prefix = name->prefix;
    node.first_attribute = static_cast<std::uint32_t>(tree_.attributes.size());
    std::size_t namespaced = 0;
    for (std::size_t i = 0; attributes[i]; i += 2) {
      if (is_declaration(attributes[i])) continue;
      auto attribute = resolve(attributes[i], false);
      if (!attribute) return;
      // Only attributes with a namespace can collide after resolution. The duplicate check below
      // runs only when at least two such attributes exist.
      if (attribute->namespace_uri.length != 0) ++namespaced;
      tree_.attributes.push_back(
          detail::AttributeData{attribute->namespace_uri, attribute->local, attribute->prefix, store(attributes[i + 1])});
    }
    // The attribute count is the number of attributes pushed for this element, counted from the
    // index recorded before the loop.
    tree_.nodes[index].attribute_count = static_cast<std::uint32_t>(tree_.attributes.size()) - node_first_attribute(index);
    // Expat catches repeated raw names; two prefixes bound to one URI can
    // still name the same attribute.
    if (namespaced > 1 && has_duplicate_attribute(index)) return fail(XML_ErrorString(XML_ERROR_DUPLICATE_ATTRIBUTE));
    // The element is pushed as open only after every check has passed.
    open_.push_back(Open{index, no_index, mark});
  }

  void end_element() {
    if (error) return;
    end_text();
    Open closing = open_.back();
    open_.pop_back();
    // An empty-element tag reports its end with a byte count of 0; its range
    // is the start tag alone.
    if (int count = XML_GetCurrentByteCount(parser_); count > 0) {
      tree_.nodes[closing.index].end = position() + static_cast<std::uint32_t>(count);
    }
    // This pops every binding made since this element opened, which restores the prefix and
    // default-namespace bindings of the enclosing scope.
    while (undo_.size() > closing.bindings_mark) {
      undo_.back()->pop_back();
      undo_.pop_back();
    }
  }

  void character_data(const XML_Char* data, int length) {
    if (error) return;
    // Expat may split one run of text into several chunks. The first chunk opens a text node with
    // an empty range at its own position, and later chunks extend it.
    if (text_ == no_index) {
      text_ = add_node(NodeKind::Text, 0);
      if (text_ == no_index) return;
      tree_.nodes[text_].text.offset = static_cast<std::uint32_t>(tree_.strings.size());
    }
    // The open text node's string is always the last one stored.
    tree_.strings.append(data, static_cast<std::size_t>(length));
    auto& node = tree_.nodes[text_];
    node.text.length += static_cast<std::uint32_t>(length);
    // The end advances by the raw byte count, which can differ from the expanded length. For
    // example, "&amp;" adds 5 bytes of range but 1 character of text.
    node.end = position() + static_cast<std::uint32_t>(XML_GetCurrentByteCount(parser_));
  }

  void start_cdata() {
    if (error) return;
    if (text_ == no_index) {
      // A CDATA section that opens a text node starts the range at the `<![CDATA[` marker. CDATA
      // events never call end_text, so the section merges with text on either side.
      text_ = add_node(NodeKind::Text, XML_GetCurrentByteCount(parser_));
      if (text_ == no_index) return;
      tree_.nodes[text_].text.offset = static_cast<std::uint32_t>(tree_.strings.size());
    }
  }

  void end_cdata() {
    if (error || text_ == no_index) return;
    // This extends the range past the closing `]]>` marker.
    tree_.nodes[text_].end = position() + static_cast<std::uint32_t>(XML_GetCurrentByteCount(parser_));
  }

  void comment(const XML_Char* data) {
    if (error) return;
    // Closing the open text node here is why a comment splits surrounding text into two nodes.
    end_text();
    std::uint32_t index = add_node(NodeKind::Comment, XML_GetCurrentByteCount(parser_));
    if (index != no_index) tree_.nodes[index].text = store(data);
  }

  void processing_instruction(const XML_Char* target, const XML_Char* data) {
    if (error) return;
    end_text();
    std::uint32_t index = add_node(NodeKind::ProcessingInstruction, XML_GetCurrentByteCount(parser_));
    if (index == no_index) return;
    tree_.nodes[index].name = store(target);
    tree_.nodes[index].text = store(data);
  }

  void refuse_dtd() {
    if (!error) fail("document type declarations are not allowed");
  }

 private:
  struct Open {
    std::uint32_t index;
    std::uint32_t last_child;
    std::size_t bindings_mark;
  };
  struct Resolved {
    StringRef namespace_uri;
    StringRef local;
    StringRef prefix;
  };

  // This is the byte offset where the current event starts. The 1 GiB cap in parse keeps it within
  // 32 bits.
  std::uint32_t position() const { return static_cast<std::uint32_t>(XML_GetCurrentByteIndex(parser_)); }

  void fail(std::string_view message) {
    error = ParseError{format("{} at line {}, column {}", message, XML_GetCurrentLineNumber(parser_),
                              XML_GetCurrentColumnNumber(parser_) + 1)};
    XML_StopParser(parser_, XML_FALSE);
  }

  void end_text() { text_ = no_index; }

  // Appends a node to the open element; no_index once the node limit is hit.
  std::uint32_t add_node(NodeKind kind, int byte_count) {
    // The limit includes the root, which is present from the start. With max_nodes 3, the root and
    // two more nodes fit, and the next call fails.
    if (tree_.nodes.size() >= options_.max_nodes) {
      fail(format("the XML document has more than {} nodes", options_.max_nodes));
      return no_index;
    }
    auto index = static_cast<std::uint32_t>(tree_.nodes.size());
    detail::NodeData node;
    node.kind = kind;
    // A new node becomes the last child of the innermost open element. The open entry's
    // `last_child` lets siblings be linked without walking the sibling list.
    node.parent = open_.back().index;
    node.begin = position();
    node.end = node.begin + static_cast<std::uint32_t>(byte_count);
    tree_.nodes.push_back(node);
    Open& parent = open_.back();
    if (parent.last_child == no_index) {
      tree_.nodes[parent.index].first_child = index;
    } else {
      tree_.nodes[parent.last_child].next_sibling = index;
    }
    parent.last_child = index;
    return index;
  }

  std::uint32_t node_first_attribute(std::uint32_t index) const { return tree_.nodes[index].first_attribute; }

  // Every call appends a fresh copy, so equal strings get distinct offsets. Only intern reuses
  // offsets.
  StringRef store(std::string_view text) {
    StringRef ref{static_cast<std::uint32_t>(tree_.strings.size()), static_cast<std::uint32_t>(text.size())};
    tree_.strings.append(text);
    return ref;
  }

  // Each distinct namespace URI is stored once, however many names use it.
  StringRef intern(std::string_view uri) {
    // An empty URI maps to a zero-length reference, so a length of 0 means "no namespace"
    // throughout. Any other URI is stored on first use and reused after that.
    if (uri.empty()) return StringRef{};
    if (auto found = uris_.find(uri); found != uris_.end()) return found->second;
    StringRef ref = store(uri);
    uris_.emplace(std::string(uri), ref);
    return ref;
  }

  static bool is_declaration(std::string_view name) {
    // A bare "xmlns:" is not treated as a declaration here. declare rejects it first anyway, as an
    // invalid token.
    return name == "xmlns" || (name.size() > 6 && name.starts_with("xmlns:"));
  }

  // Applies a namespace declaration; false after a failure. Other
  // attributes pass.
  bool declare(std::string_view name, std::string_view uri) {
    // An empty default-namespace URI is accepted and binds "none", which undeclares the default
    // for this scope.
    if (name == "xmlns") {
      if (uri == xml_namespace || uri == xmlns_namespace) return fail_with(XML_ERROR_RESERVED_NAMESPACE_URI);
      bind(default_namespace_, uri);
      return true;
    }
    if (!name.starts_with("xmlns:")) return true;
    std::string_view prefix = name.substr(6);
    if (prefix.empty() || prefix.find(':') != std::string_view::npos) return fail_with(XML_ERROR_INVALID_TOKEN);
    // Prefixes, unlike the default namespace, may not be undeclared with an empty URI.
    if (uri.empty()) return fail_with(XML_ERROR_UNDECLARING_PREFIX);
    if (prefix == "xmlns") return fail_with(XML_ERROR_RESERVED_PREFIX_XMLNS);
    bool is_xml_prefix = prefix == "xml";
    // The `xml` prefix and the XML namespace must go together. Either one without the other fails,
    // and this check precedes the xmlns-URI check so each case gets its own error code.
    if (is_xml_prefix != (uri == xml_namespace)) {
      return fail_with(is_xml_prefix ? XML_ERROR_RESERVED_PREFIX_XML : XML_ERROR_RESERVED_NAMESPACE_URI);
    }
    if (uri == xmlns_namespace) return fail_with(XML_ERROR_RESERVED_NAMESPACE_URI);
    auto found = prefixes_.find(prefix);
    if (found == prefixes_.end()) found = prefixes_.emplace(std::string(prefix), std::vector<StringRef>{}).first;
    bind(found->second, uri);
    return true;
  }

  // Each binding is logged with the stack it was pushed on. The pointers into map values stay
  // valid because an unordered_map never moves its elements on rehash.
  void bind(std::vector<StringRef>& stack, std::string_view uri) {
    stack.push_back(intern(uri));
    undo_.push_back(&stack);
  }

  bool fail_with(XML_Error code) {
    fail(XML_ErrorString(code));
    return false;
  }

  // Element names take the default namespace; unprefixed attributes have none.
  std::optional<Resolved> resolve(std::string_view raw, bool is_element) {
    // The local name is stored for every use, while the URI is taken from the innermost binding.
    auto name = split_name(raw);
    if (!name) {
      fail_with(XML_ERROR_INVALID_TOKEN);
      return std::nullopt;
    }
    Resolved out;
    out.local = store(name->local);
    if (name->prefix.empty()) {
      if (is_element) out.namespace_uri = default_namespace_.back();
      return out;
    }
    if (name->prefix == "xmlns") {
      fail_with(XML_ERROR_RESERVED_PREFIX_XMLNS);
      return std::nullopt;
    }
    auto found = prefixes_.find(name->prefix);
    // A prefix whose bindings have all been unwound has an empty stack. It counts as unbound, just
    // like a prefix that was never declared.
    if (found == prefixes_.end() || found->second.empty()) {
      fail_with(XML_ERROR_UNBOUND_PREFIX);
      return std::nullopt;
    }
    out.namespace_uri = found->second.back();
    out.prefix = store(name->prefix);
    return out;
  }

  // Two attributes with the same namespace URI and local name are duplicates even when their
  // prefixes differ. For example, with `a` and `b` both bound to one URI, `a:x` and `b:x` give the
  // same key.
  bool has_duplicate_attribute(std::uint32_t index) {
    const auto& node = tree_.nodes[index];
    seen_.clear();
    for (std::uint32_t i = 0; i < node.attribute_count; ++i) {
      const auto& a = tree_.attributes[node.first_attribute + i];
      if (a.namespace_uri.length == 0) continue;
      // Interned URIs compare by offset.
      std::string key = std::to_string(a.namespace_uri.offset);
      key.push_back(' ');
      key.append(tree_.view(a.local_name));
      if (!seen_.insert(std::move(key)).second) return true;
    }
    return false;
  }

  XML_Parser parser_;
  detail::Tree& tree_;
  const ParseOptions& options_;
  std::vector<Open> open_;
  std::uint32_t text_ = no_index;
  std::vector<StringRef> default_namespace_;
  // Each prefix maps to a stack of bindings, innermost last. The `undo_` log below records which
  // stack every binding was pushed on.
  std::unordered_map<std::string, std::vector<StringRef>, StringHash, std::equal_to<>> prefixes_;
  std::unordered_map<std::string, StringRef, StringHash, std::equal_to<>> uris_;
  std::vector<std::vector<StringRef>*> undo_;
  std::unordered_set<std::string> seen_;
};

TreeBuilder& builder(void* user_data) { return *static_cast<TreeBuilder*>(user_data); }

struct ParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

std::expected<Document, ParseError> parse(std::string text, const ParseOptions& options) {
  // Inputs over 1 GiB are refused before parsing. This keeps every offset within 32 bits and the
  // length within expat's int parameter.
  if (text.size() > max_text_size) return std::unexpected(ParseError{"the XML text is larger than 1 GiB"});
  auto tree = std::make_unique<detail::Tree>();
  tree->source = std::move(text);
  // The text is UTF-8 whatever its declaration says.
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate("UTF-8"));
  if (!parser) return std::unexpected(ParseError{"the XML parser could not be created"});
  XML_Parser p = parser.get();
  TreeBuilder tree_builder(p, *tree, options);
  XML_SetUserData(p, &tree_builder);
  // Parameter entities are never parsed, and the external-entity handler below refuses every
  // reference. Nothing outside the given text is read.
  XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetElementHandler(
      p, [](void* u, const XML_Char* name, const XML_Char** atts) { builder(u).start_element(name, atts); },
      [](void* u, const XML_Char*) { builder(u).end_element(); });
  XML_SetCharacterDataHandler(p, [](void* u, const XML_Char* s, int len) { builder(u).character_data(s, len); });
  XML_SetCdataSectionHandler(
      p, [](void* u) { builder(u).start_cdata(); }, [](void* u) { builder(u).end_cdata(); });
  XML_SetCommentHandler(p, [](void* u, const XML_Char* data) { builder(u).comment(data); });
  XML_SetProcessingInstructionHandler(
      p, [](void* u, const XML_Char* target, const XML_Char* data) { builder(u).processing_instruction(target, data); });
  // A document type declaration could declare entities (billion laughs) or
  // point at external files: it is refused before any of it is read.
  XML_SetStartDoctypeDeclHandler(
      p, [](void* u, const XML_Char*, const XML_Char*, const XML_Char*, int) { builder(u).refuse_dtd(); });
  XML_SetEntityDeclHandler(p, [](void* u, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                 const XML_Char*, const XML_Char*, const XML_Char*) { builder(u).refuse_dtd(); });
  XML_SetExternalEntityRefHandler(
      p, [](XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) -> int {
        return XML_STATUS_ERROR;
      });

  const std::string& source = tree->source;
  // The whole text is passed in one call, with the final-chunk flag set.
  XML_Status status = XML_Parse(p, source.data(), static_cast<int>(source.size()), XML_TRUE);
  // The builder's own message is checked first. A failure in the builder stops the parser, which
  // then returns an error status of its own.
  if (tree_builder.error) return std::unexpected(std::move(*tree_builder.error));
  if (status != XML_STATUS_OK) {
    return std::unexpected(ParseError{format("{} at line {}, column {}", XML_ErrorString(XML_GetErrorCode(p)),
                                             XML_GetCurrentLineNumber(p), XML_GetCurrentColumnNumber(p) + 1)});
  }
  // The tree moves into the Document inside its unique_ptr and is not copied. The Tree pointers
  // held by Node views therefore stay valid.
  return Document(std::move(tree));
}

}  // namespace vellox::xml
