/*
 * Checks JSON text in one streaming pass before Qt parses it. check runs Gate through nlohmann's
 * SAX parser; a callback that returns false stops the pass, after recording the reason in the
 * Refusal. parse calls check first and builds a Qt document only from text that passed.
 */
#include "JsonGate.h"

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

namespace JsonGate {

namespace {

// nlohmann's SAX pass: nothing is built, each object keeps the set of its keys while it is open.
class Gate final : public nlohmann::json_sax<nlohmann::json>
{
public:
    Gate(int maxDepth, Refusal *why) : m_maxDepth(maxDepth), m_why(why) { }

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t &) override { return true; }
    bool string(string_t &) override { return true; }
    bool binary(binary_t &) override { return true; }
    bool start_object(std::size_t) override
    {
        m_keys.emplace_back();
        return enter();
    }
    bool key(string_t &name) override
    {
        // Names are compared within one object only: {"a":{"a":1}} passes, while {"a":1,"a":2} is
        // refused at the second "a".
        if (m_keys.back().insert(name).second)
            return true;
        m_why->kind = Refusal::RepeatedKey;
        m_why->key = QString::fromStdString(name);
        return false;
    }
    bool end_object() override
    {
        m_keys.pop_back();
        --m_depth;
        return true;
    }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override
    {
        --m_depth;
        return true;
    }
    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &) override
    {
        m_why->kind = Refusal::Malformed;
        // The library counts bytes read, so the offending byte is one before.
        m_why->offset = position > 0 ? qint64(position - 1) : 0;
        return false;
    }

private:
    bool enter()
    {
        // Arrays and objects share one counter and the outermost counts as 1: with a bound of 2,
        // [[1]] passes and [[[1]]] stops at the third bracket.
        if (++m_depth <= m_maxDepth)
            return true;
        m_why->kind = Refusal::TooDeep;
        return false;
    }

    // One set for each open object, innermost last. Arrays add none, so the last set belongs to
    // the object whose key is being read.
    std::vector<std::set<string_t>> m_keys;
    int m_depth = 0;
    const int m_maxDepth;
    Refusal *m_why;
};

} // namespace

bool check(const char *data, std::size_t size, int maxDepth, Refusal *why)
{
    Refusal local;
    // Gate writes through its pointer without a null test, so a caller that passes null gets a
    // local target.
    Refusal *out = why ? why : &local;
    *out = Refusal();
    Gate gate(maxDepth, out);
    const bool ok = nlohmann::json::sax_parse(data, data + size, &gate);
    // A failed pass must not leave the kind at None.
    if (!ok && out->kind == Refusal::None)
        out->kind = Refusal::Malformed;
    return ok;
}

QJsonDocument parse(const QByteArray &text, int maxDepth, Refusal *why)
{
    if (!check(text.constData(), std::size_t(text.size()), maxDepth, why))
        return QJsonDocument();
    return QJsonDocument::fromJson(text);
}

} // namespace JsonGate
