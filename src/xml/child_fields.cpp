#include "xml/child_fields.h"

namespace q7::xml {

namespace {

// Element names are short: compared in place, without a library call per name.
bool sameName(const char* a, const char* b) {
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

bool named(const pugi::xml_node& node, const char* name) {
    return node.type() == pugi::node_element && sameName(node.name(), name);
}

// Whether the walk has to go below element, whose first child is child: only an element
// can be a field or hold one, and a child that is no element has no children of its own,
// so a lone such child (a field's text, the usual case) is passed over.
bool worthDescending(const pugi::xml_node& child) {
    return child && (child.type() == pugi::node_element || child.next_sibling());
}

}  // namespace

void findChildFields(const pugi::xml_node& root, const char* parent,
                     std::span<const char* const> names, std::span<pugi::xml_node> found) {
    for (pugi::xml_node& node : found) node = pugi::xml_node();
    size_t missing = names.size();
    // A preorder walk that knows the current node's parent and whether it is named parent.
    pugi::xml_node up = root;
    bool underParent = named(root, parent);
    pugi::xml_node cur = root.first_child();
    while (missing > 0 && cur) {
        if (cur.type() == pugi::node_element) {
            const char* name = cur.name();
            if (underParent) {
                for (size_t i = 0; i < names.size(); ++i) {
                    if (sameName(name, names[i]) && !found[i]) {
                        found[i] = cur;
                        --missing;
                        break;
                    }
                }
            }
            const pugi::xml_node child = cur.first_child();
            if (worthDescending(child)) {
                up = cur;
                underParent = sameName(name, parent);
                cur = child;
                continue;
            }
        }
        pugi::xml_node next = cur.next_sibling();
        while (!next && up != root) {
            cur = up;
            up = cur.parent();
            underParent = named(up, parent);
            next = cur.next_sibling();
        }
        cur = next;
    }
}

}  // namespace q7::xml
