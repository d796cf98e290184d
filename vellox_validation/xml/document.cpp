/*
 * Implements the read-only views over a parsed tree. Node and Attribute each hold a pointer to the
 * tree and an index into its node or attribute vector, and every accessor looks up that record and
 * turns its stored string references into views of the shared string buffer. Links between nodes
 * are indices, and `no_index` maps to a default Node. Navigation therefore yields a false Node at
 * every end of the tree, and callers can loop until the result converts to false.
 */
#include "vellox_validation/xml/document.hpp"

namespace vellox::xml {

std::string_view Attribute::namespace_uri() const { return tree_->view(data().namespace_uri); }
std::string_view Attribute::local_name() const { return tree_->view(data().local_name); }
std::string_view Attribute::prefix() const { return tree_->view(data().prefix); }
std::string_view Attribute::value() const { return tree_->view(data().value); }

bool Attribute::has_name(std::string_view namespace_uri_, std::string_view local_name_) const {
  return local_name() == local_name_ && namespace_uri() == namespace_uri_;
}

// A default Node has no tree and reports Root without touching any data. This makes is_element and
// is_text false for it.
NodeKind Node::kind() const { return tree_ ? data().kind : NodeKind::Root; }
Node Node::parent() const { return at(data().parent); }
Node Node::first_child() const { return at(data().first_child); }
Node Node::next_sibling() const { return at(data().next_sibling); }

Node Node::first_child_element() const {
  Node child = first_child();
  while (child && !child.is_element()) child = child.next_sibling();
  return child;
}

Node Node::next_sibling_element() const {
  Node sibling = next_sibling();
  while (sibling && !sibling.is_element()) sibling = sibling.next_sibling();
  return sibling;
}

// This is one depth-first step: descend into the first child if there is one, otherwise move to
// the next sibling of this node or of its nearest ancestor below `scope`.
Node Node::next_in(Node scope) const {
  if (Node child = first_child()) return child;
  return next_after_subtree(scope);
}

Node Node::next_after_subtree(Node scope) const {
  // The climb stops on reaching `scope`, so siblings of `scope` and of its ancestors are never
  // returned. When the subtree is exhausted the result is an empty Node.
  for (Node node = *this; node && node != scope; node = node.parent()) {
    if (Node sibling = node.next_sibling()) return sibling;
  }
  return Node();
}

ByteRange Node::range() const { return ByteRange{data().begin, data().end}; }

std::string_view Node::raw_text() const {
  // The node's begin and end are offsets into the source text, so the view is the half-open span
  // [begin, end) of what was parsed.
  return std::string_view(tree_->source).substr(data().begin, data().end - data().begin);
}

std::string_view Node::namespace_uri() const { return tree_->view(data().namespace_uri); }
std::string_view Node::local_name() const { return tree_->view(data().name); }
std::string_view Node::prefix() const { return tree_->view(data().prefix); }

bool Node::has_name(std::string_view namespace_uri_, std::string_view local_name_) const {
  return is_element() && local_name() == local_name_ && namespace_uri() == namespace_uri_;
}

std::size_t Node::attribute_count() const { return data().attribute_count; }

Attribute Node::attribute_at(std::size_t position) const {
  return Attribute(tree_, data().first_attribute + static_cast<std::uint32_t>(position));
}

std::optional<std::string_view> Node::attribute(std::string_view namespace_uri_,
                                                std::string_view local_name_) const {
  // Attributes are scanned linearly in written order, and the first match by namespace URI and
  // local name wins. Namespace declarations are never stored, so an `xmlns` name cannot match.
  for (std::size_t i = 0; i < attribute_count(); ++i) {
    Attribute a = attribute_at(i);
    if (a.has_name(namespace_uri_, local_name_)) return a.value();
  }
  return std::nullopt;
}

std::string_view Node::text() const { return tree_->view(data().text); }
// Every other kind gets an empty view, even though only processing instructions use the name field
// as a target.
std::string_view Node::target() const { return kind() == NodeKind::ProcessingInstruction ? local_name() : ""; }

}  // namespace vellox::xml
