#pragma once

#include <QByteArray>

#include <vector>

namespace vantora {

// One pass over a JSON text (RFC 8259, UTF-8) that checks it whole and, for a
// text that is one object, gives each member's key and value as the text
// holds them. It builds nothing else, so a large file is read at the speed of
// a byte loop, and nesting deeper than the limit is refused before any
// reader recurses into it.
namespace JsonScan {

struct Member
{
    // Both as JSON text: the key with its quotes, the value as written.
    QByteArray key;
    QByteArray value;
};

enum class Problem { none, notJson, tooDeep, notObject };

struct Result
{
    Problem problem = Problem::none;
    std::vector<Member> members;
};

// maxDepth counts the object itself as 1.
Result scan(const QByteArray& text, int maxDepth);

} // namespace JsonScan

} // namespace vantora
