#pragma once
#include <libxml/tree.h>

namespace vistrel::html {

// Visits the subtree under `top` (not `top` itself) in document order without recursion, each
// node once, so a walk costs the size of the subtree whatever its nesting: `enter` for each node
// (answering whether to descend into its children), `leave` after a node's children (also when
// they were passed over). The tree must not change during the walk. `Node` is xmlNode or
// const xmlNode.
template <class Node, class Enter, class Leave>
void WalkTree(Node* top, Enter enter, Leave leave) {
  Node* node = top->children;
  while (node) {
    if (enter(node) && node->children) {
      node = node->children;
      continue;
    }
    leave(node);
    while (!node->next) {
      node = node->parent;
      if (node == top || !node) return;
      leave(node);
    }
    node = node->next;
  }
}

}  // namespace vistrel::html
