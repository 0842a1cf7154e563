/*
 * Checks a JSON text by recursive descent with one shared cursor, at_, which the parsing methods
 * move past what they accept. run() drives the scan: value() picks a method by the first byte,
 * object() and array() call back into value() one level deeper, and a false return unwinds the
 * whole descent. The cursor is not put back after a failure, so a Scanner serves a single run.
 */
#include "platform/JsonScan.h"

namespace vantora::JsonScan {

namespace {

// Recursive descent that never goes deeper than the limit: the recursion is
// as deep as the text is allowed to be, no deeper.
class Scanner
{
public:
    Scanner(const QByteArray& text, int maxDepth)
        : text_(text)
        , at_(text.constData())
        , end_(text.constData() + text.size())
        , maxDepth_(maxDepth)
    {
    }

    Result run()
    {
        Result result;
        space();
        const bool isObject = at_ < end_ && *at_ == '{';
        // A top-level object goes straight to object(), because value() has no way to pass on the
        // list that collects the members.
        const bool valid = isObject ? object(1, &result.members) : value(1);
        space();
        // Depth is asked first: a text that is too deep also leaves valid false and would
        // otherwise be reported as notJson.
        if (tooDeep_)
            result.problem = Problem::tooDeep;
        else if (!valid || at_ != end_)
            result.problem = Problem::notJson;
        else if (!isObject)
            result.problem = Problem::notObject;
        // Members found before the failure are dropped, so a result with a problem never carries a
        // partial list.
        if (result.problem != Problem::none)
            result.members.clear();
        return result;
    }

private:
    qsizetype offset(const char* p) const { return qsizetype(p - text_.constData()); }
    QByteArray slice(const char* from, const char* to) const { return text_.mid(offset(from), to - from); }

    void space()
    {
        while (at_ < end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r'))
            ++at_;
    }

    bool take(char c)
    {
        if (at_ >= end_ || *at_ != c)
            return false;
        ++at_;
        return true;
    }

    bool value(int depth)
    {
        if (at_ >= end_)
            return false;
        switch (*at_) {
        case '{':
        case '[':
            // Checked before descending, which bounds the stack. With maxDepth 2, {"a":[1]}
            // passes, its array being at depth 2, while {"a":[[1]]} stops at the inner array with
            // depth 3.
            if (depth > maxDepth_) {
                tooDeep_ = true;
                return false;
            }
            return *at_ == '{' ? object(depth) : array(depth);
        case '"':
            return string();
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            return number();
        }
    }

    // An object; the top-level one keeps its members in found.
    bool object(int depth, std::vector<Member>* found = nullptr)
    {
        ++at_;
        space();
        if (take('}'))
            return true;
        // Each comma leads back to a key, so a trailing one, as in {"a":1,}, fails in string().
        do {
            space();
            const char* keyStart = at_;
            if (!string())
                return false;
            const char* keyEnd = at_;
            space();
            if (!take(':'))
                return false;
            space();
            const char* valueStart = at_;
            if (!value(depth + 1))
                return false;
            // Sliced before the space after the value is skipped, so the value ends at its own
            // last byte. A repeated key gives a member each time, in text order.
            if (found)
                found->push_back({slice(keyStart, keyEnd), slice(valueStart, at_)});
            space();
        } while (take(','));
        return take('}');
    }

    bool array(int depth)
    {
        ++at_;
        space();
        if (take(']'))
            return true;
        do {
            space();
            if (!value(depth + 1))
                return false;
            space();
        } while (take(','));
        return take(']');
    }

    // Does not look at what follows: in truex the x is left over, and the caller fails on it.
    bool word(const char* literal)
    {
        for (; *literal; ++literal, ++at_) {
            if (at_ >= end_ || *at_ != *literal)
                return false;
        }
        return true;
    }

    bool digits()
    {
        const char* start = at_;
        while (at_ < end_ && *at_ >= '0' && *at_ <= '9')
            ++at_;
        return at_ > start;
    }

    bool number()
    {
        take('-');
        // A leading 0 ends the integer part. In 012 the cursor stops at the 1, which the caller
        // then refuses.
        if (take('0')) {
            // No leading zeros.
        } else if (at_ >= end_ || *at_ < '1' || *at_ > '9' || !digits()) {
            return false;
        }
        if (take('.') && !digits())
            return false;
        if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
            ++at_;
            if (!take('+'))
                take('-');
            if (!digits())
                return false;
        }
        return true;
    }

    static bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    bool escape()
    {
        if (at_ >= end_)
            return false;
        switch (*at_++) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            return true;
        case 'u':
            for (int i = 0; i < 4; ++i) {
                if (at_ >= end_ || !isHex(*at_++))
                    return false;
            }
            return true;
        default:
            return false;
        }
    }

    // One UTF-8 sequence that starts with a byte of 0x80 or more.
    bool utf8()
    {
        const auto byte = [this](int i) { return static_cast<unsigned char>(at_[i]); };
        const unsigned char lead = byte(0);
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // Bytes 80 to BF only continue a sequence, and C0 and C1 could only begin overlong forms,
        // so none of them may lead.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
            high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
        } else {
            return false;
        }
        // The length test must stay first: it keeps byte(1) from reading past end_ when the text
        // breaks off inside a sequence.
        if (end_ - at_ < length || byte(1) < low || byte(1) > high)
            return false;
        for (int i = 2; i < length; ++i) {
            if (byte(i) < 0x80 || byte(i) > 0xBF)
                return false;
        }
        at_ += length;
        return true;
    }

    bool string()
    {
        if (!take('"'))
            return false;
        while (at_ < end_) {
            // Where char is signed, bytes from 0x80 up would be negative and be refused below as
            // control characters.
            const auto c = static_cast<unsigned char>(*at_);
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                ++at_;
                if (!escape())
                    return false;
            } else if (c >= 0x80) {
                if (!utf8())
                    return false;
            } else {
                ++at_;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    // A reference, not a copy: the text must outlive the scanner, and at_ and end_ point into it.
    const QByteArray& text_;
    const char* at_;
    const char* const end_;
    const int maxDepth_;
    bool tooDeep_ = false;
};

} // namespace

Result scan(const QByteArray& text, int maxDepth)
{
    return Scanner(text, maxDepth).run();
}

} // namespace vantora::JsonScan
