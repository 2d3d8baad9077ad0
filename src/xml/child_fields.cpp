#include "xml/child_fields.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "xml/node_text.h"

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

// A node handle's object, read without a library call: every accessor of a handle is one.
class Handle : public pugi::xml_node {
  public:
    explicit Handle(const pugi::xml_node& node) : pugi::xml_node(node) {}
    const pugi::xml_node_struct* object() const { return _root; }
};

bool isNull(const pugi::xml_node& node) {
    return Handle(node).object() == nullptr;
}

bool same(const pugi::xml_node& a, const pugi::xml_node& b) {
    return Handle(a).object() == Handle(b).object();
}

bool isText(pugi::xml_node_type type) {
    return type == pugi::node_pcdata || type == pugi::node_cdata;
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
                    if (name[0] == names[i][0] && sameName(name, names[i]) && !found[i]) {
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

void readChildFields(const pugi::xml_node& top, const char* parent,
                     std::span<const char* const> names, FieldReader read, void* context) {
    const size_t count = std::min(names.size(), kMostChildFields);
    size_t missing = count;
    uint64_t found = 0;  // bit i: names[i] was found
    size_t from = 0;     // where the search for a name starts
    std::string scratch;
    // The walk of findChildFields; each element's first child is looked at once, to read a
    // field's text and to know whether anything below it needs a visit.
    pugi::xml_node up = top;
    bool underParent = named(top, parent);
    pugi::xml_node cur = top.first_child();
    while (missing > 0 && !isNull(cur)) {
        if (cur.type() == pugi::node_element) {
            const char* name = cur.name();
            const pugi::xml_node child = cur.first_child();
            const pugi::xml_node_type childType = child.type();  // node_null without one
            // Only an element can be a field or hold one; a child that is no element has no
            // children, so a lone one needs no visit.
            const bool lone = childType != pugi::node_element && childType != pugi::node_null &&
                              isNull(child.next_sibling());
            if (underParent) {
                // Fields tend to come in the order asked for: the search starts after the
                // last one found, so its first comparison usually matches.
                for (size_t k = 0, i = from; k < count; ++k, i = i + 1 == count ? 0 : i + 1) {
                    if ((found >> i & 1) != 0 || name[0] != names[i][0] ||
                        !sameName(name, names[i]))
                        continue;
                    found |= uint64_t{1} << i;
                    --missing;
                    from = i + 1 == count ? 0 : i + 1;
                    if (childType == pugi::node_null || (lone && !isText(childType))) {
                        read(context, i, "");
                    } else if (lone) {
                        read(context, i, child.value());
                    } else {
                        const std::string_view value = stringValue(cur, scratch);
                        if (value.data() != scratch.data())
                            scratch.assign(value);
                        read(context, i, scratch.c_str());
                    }
                    break;
                }
            }
            if (childType != pugi::node_null && !lone) {
                up = cur;
                underParent = sameName(name, parent);
                cur = child;
                continue;
            }
        }
        pugi::xml_node next = cur.next_sibling();
        while (isNull(next) && !same(up, top)) {
            cur = up;
            up = cur.parent();
            underParent = named(up, parent);
            next = cur.next_sibling();
        }
        cur = next;
    }
}

}  // namespace q7::xml
