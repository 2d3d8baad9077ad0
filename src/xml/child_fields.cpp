#include "xml/child_fields.h"

#include <cstring>

namespace q7::xml {

namespace {

bool named(const pugi::xml_node& node, const char* name) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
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
    while (cur && missing > 0) {
        if (cur.type() == pugi::node_element) {
            if (underParent) {
                const char* name = cur.name();
                for (size_t i = 0; i < names.size(); ++i) {
                    if (!found[i] && name[0] == names[i][0] && std::strcmp(name, names[i]) == 0) {
                        found[i] = cur;
                        --missing;
                        break;
                    }
                }
            }
            if (pugi::xml_node child = cur.first_child()) {
                up = cur;
                underParent = std::strcmp(cur.name(), parent) == 0;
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
