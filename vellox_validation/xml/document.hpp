#pragma once
// A small XML tree with resolved namespaces and byte ranges, built from
// UTF-8 text. The only door to the XML parser: nothing outside this folder
// sees its types.
//
// The text is always read as UTF-8 (an encoding declaration is ignored), so
// every byte range is an offset into that text. Document type declarations
// are refused, so no entity beyond the five predefined ones and character
// references is ever expanded, and nothing is fetched from files or the
// network. Text nodes hold character data with references expanded; CDATA
// sections are merged into the surrounding text, a comment splits it.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellox::xml {

enum class NodeKind : std::uint8_t { Root, Element, ProcessingInstruction, Comment, Text };

// Half-open range of bytes in the parsed text: an element covers its start
// tag up to the end of its end tag; a text node its character data,
// references and CDATA markup included.
struct ByteRange {
  std::size_t begin = 0;
  std::size_t end = 0;

  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// The most nodes an XML document of a PDF (XMP packet, XFA) may hold.
inline constexpr std::uint32_t max_xml_nodes = 100000;

struct ParseOptions {
  // Nodes the document may hold, its root node included.
  std::uint32_t max_nodes = max_xml_nodes;
};

struct ParseError {
  std::string message;  // display text, with line and column where known
};

namespace detail {
inline constexpr std::uint32_t no_index = UINT32_MAX;

struct StringRef {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

struct NodeData {
  std::uint32_t parent = no_index;
  std::uint32_t first_child = no_index;
  std::uint32_t next_sibling = no_index;
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  StringRef namespace_uri;  // elements
  StringRef name;           // element local name; instruction target
  StringRef prefix;         // elements
  StringRef text;           // text and comment content; instruction value
  std::uint32_t first_attribute = 0;
  std::uint32_t attribute_count = 0;
  NodeKind kind = NodeKind::Root;
};

struct AttributeData {
  StringRef namespace_uri;
  StringRef local_name;
  StringRef prefix;
  StringRef value;
};

// The storage of a document: nodes in document order (the root first),
// attributes of each element contiguous, every string in one buffer.
struct Tree {
  std::string source;
  std::string strings;
  std::vector<NodeData> nodes;
  std::vector<AttributeData> attributes;

  std::string_view view(StringRef ref) const { return std::string_view(strings).substr(ref.offset, ref.length); }
};
}  // namespace detail

// A view of one attribute of an element. Namespace declarations (`xmlns`,
// `xmlns:p`) are not attributes.
class Attribute {
 public:
  // Empty for an unprefixed attribute, which has no namespace.
  std::string_view namespace_uri() const;
  std::string_view local_name() const;
  // The prefix as written, empty when none.
  std::string_view prefix() const;
  std::string_view value() const;
  bool has_name(std::string_view namespace_uri, std::string_view local_name) const;

 private:
  friend class Node;
  Attribute(const detail::Tree* tree, std::uint32_t index) : tree_(tree), index_(index) {}
  const detail::AttributeData& data() const { return tree_->attributes[index_]; }
  const detail::Tree* tree_;
  std::uint32_t index_;
};

class NodeChildren;

// A view of one node; a default-constructed Node is "no node" and false.
class Node {
 public:
  Node() = default;

  explicit operator bool() const { return tree_ != nullptr; }
  friend bool operator==(const Node& a, const Node& b) { return a.tree_ == b.tree_ && a.index_ == b.index_; }

  NodeKind kind() const;
  bool is_element() const { return kind() == NodeKind::Element; }
  bool is_text() const { return kind() == NodeKind::Text; }

  Node parent() const;
  Node first_child() const;
  Node next_sibling() const;
  // The first child that is an element, and the next sibling that is one.
  Node first_child_element() const;
  Node next_sibling_element() const;

  // The next node in document order (depth first) that lies inside `scope`
  // (a node of which this one is a descendant or itself), or no node.
  Node next_in(Node scope) const;
  // The next node in document order inside `scope` after this node's subtree.
  Node next_after_subtree(Node scope) const;

  ByteRange range() const;
  // The bytes of the parsed text that the node covers.
  std::string_view raw_text() const;

  // Elements. The namespace URI is empty when the element has none.
  std::string_view namespace_uri() const;
  std::string_view local_name() const;
  std::string_view prefix() const;
  bool has_name(std::string_view namespace_uri, std::string_view local_name) const;
  std::size_t attribute_count() const;
  Attribute attribute_at(std::size_t position) const;
  std::optional<std::string_view> attribute(std::string_view namespace_uri, std::string_view local_name) const;
  bool has_child_element() const { return static_cast<bool>(first_child_element()); }

  // Text and comment nodes: their text. Processing instructions: the value.
  std::string_view text() const;
  // Processing instructions: the target.
  std::string_view target() const;

  // Children in document order: `for (Node child : node.children())`.
  NodeChildren children() const;

  // The text of the whole document.
  std::string_view source() const { return tree_->source; }

 private:
  friend class Document;
  Node(const detail::Tree* tree, std::uint32_t index) : tree_(tree), index_(index) {}
  Node at(std::uint32_t index) const { return index == detail::no_index ? Node() : Node(tree_, index); }
  const detail::NodeData& data() const { return tree_->nodes[index_]; }

  const detail::Tree* tree_ = nullptr;
  std::uint32_t index_ = 0;
};

class NodeChildIterator {
 public:
  explicit NodeChildIterator(Node node) : node_(node) {}
  Node operator*() const { return node_; }
  NodeChildIterator& operator++() {
    node_ = node_.next_sibling();
    return *this;
  }
  friend bool operator==(const NodeChildIterator& a, const NodeChildIterator& b) { return a.node_ == b.node_; }

 private:
  Node node_;
};

class NodeChildren {
 public:
  explicit NodeChildren(Node first) : first_(first) {}
  NodeChildIterator begin() const { return NodeChildIterator(first_); }
  NodeChildIterator end() const { return NodeChildIterator(Node()); }

 private:
  Node first_;
};

inline NodeChildren Node::children() const { return NodeChildren(first_child()); }

// A parsed document. Node views stay valid while the document lives, also
// when it is moved.
class Document {
 public:
  explicit Document(std::unique_ptr<detail::Tree> tree) : tree_(std::move(tree)) {}

  // The root node (kind Root): its children are the document element and
  // the comments and processing instructions around it.
  Node root() const { return Node(tree_.get(), 0); }
  std::size_t node_count() const { return tree_->nodes.size(); }
  // The text the document was parsed from.
  std::string_view source() const { return tree_->source; }

 private:
  std::unique_ptr<detail::Tree> tree_;
};

// Parses UTF-8 text. Fails on malformed XML, any document type declaration,
// unbound namespace prefixes, and on more than `options.max_nodes` nodes.
std::expected<Document, ParseError> parse(std::string text, const ParseOptions& options = {});

}  // namespace vellox::xml
