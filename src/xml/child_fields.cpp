#include "xml/child_fields.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "xml/node_text.h"

namespace q7::xml {

namespace {

// Element names are short: compared in place, without a library call per name.
// Whether name is wanted, whose first byte the caller has compared: the loop stops at the
// first difference, so it never reads past the end of a shorter name.
bool isName(const char* name, std::string_view wanted) {
    for (size_t k = 1; k < wanted.size(); ++k) {
        if (name[k] != wanted[k])
            return false;
    }
    return name[wanted.size()] == 0;
}

bool named(const char* name, std::string_view wanted) {
    return name[0] == wanted[0] && isName(name, wanted);
}

bool named(const pugi::xml_node& node, std::string_view name) {
    return node.type() == pugi::node_element && named(node.name(), name);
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

}  // namespace

void readChildFields(const pugi::xml_node& top, std::string_view parent,
                     std::span<const std::string_view> names, FieldReader read, void* context) {
    const size_t count = std::min(names.size(), kMostChildFields);
    size_t missing = count;
    uint64_t found = 0;  // bit i: names[i] was found
    size_t from = 0;     // where the search for a name starts
    // The index of the unfound name that name is, or count. Fields tend to come in the
    // order asked for: the search starts after the last one found, so its first comparison
    // usually matches.
    auto unfound = [&](const char* name) {
        for (size_t k = 0, i = from; k < count; ++k, i = i + 1 == count ? 0 : i + 1) {
            if ((found >> i & 1) == 0 && named(name, names[i]))
                return i;
        }
        return count;
    };
    auto take = [&](size_t i, const char* text) {
        found |= uint64_t{1} << i;
        --missing;
        from = i + 1 == count ? 0 : i + 1;
        read(context, i, text);
    };
    std::string scratch;
    // A preorder walk that knows the current node's parent and whether it is named parent.
    // Each node's first child is looked at once, to read a field's text and to know whether
    // anything below it needs a visit.
    pugi::xml_node up = top;
    bool underParent = named(top, parent);
    pugi::xml_node cur = top.first_child();
    while (missing > 0 && !isNull(cur)) {
        const pugi::xml_node child = cur.first_child();
        if (isNull(child)) {
            // An empty element, or a node that is no element (never one with children).
            if (underParent) {
                const size_t i = unfound(cur.name());
                if (i < count && cur.type() == pugi::node_element)
                    take(i, "");
            }
        } else {
            // Only an element has children. A child that is no element has none of its own,
            // so a lone one (a field's text, the usual case) needs no visit.
            const char* name = cur.name();
            const pugi::xml_node_type childType = child.type();
            const bool lone = childType != pugi::node_element && isNull(child.next_sibling());
            if (underParent) {
                const size_t i = unfound(name);
                if (i < count && lone) {
                    take(i, isText(childType) ? child.value() : "");
                } else if (i < count) {
                    const std::string_view value = stringValue(cur, scratch);
                    if (value.data() != scratch.data())
                        scratch.assign(value);
                    take(i, scratch.c_str());
                }
            }
            if (!lone) {
                up = cur;
                underParent = named(name, parent);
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
