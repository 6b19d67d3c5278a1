#include "model/json.hpp"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>
#include "model/text.hpp"

namespace vostrel {

namespace {

using nlohmann::json;

// Writing. nlohmann's own dump does not promise the shortest round-trip form for doubles;
// std::to_chars does.

bool appendString(std::string& out, const std::string& text) {
    // Checked before the opening quote goes out, so a rejected string adds nothing itself, though
    // what the caller wrote before it stays in `out`.
    if (!validUtf8(text)) return false;
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    static constexpr char hex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[(c >> 4) & 0xF];
                    out += hex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return true;
}

template <class Number>
void appendNumber(std::string& out, Number number) {
    // Room for the longest output: 20 characters for a 64-bit integer, 24 for a double in shortest
    // form. A whole double loses its fraction, so 2.0 is written as 2.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, result.ptr);
}

// Serves one document: every method appends to out_, and a false return leaves partial text there
// that must be thrown away.
class Writer {
public:
    explicit Writer(JsonLayout layout) : indented_(layout == JsonLayout::indented) {}

    // Fails on text that is not UTF-8 or a number JSON cannot hold.
    bool write(const json& value, int depth) {
        switch (value.type()) {
            case json::value_t::object:
                return writeObject(value, depth);
            case json::value_t::array:
                return writeArray(value, depth);
            case json::value_t::string:
                return appendString(out_, value.get_ref<const std::string&>());
            case json::value_t::boolean:
                out_ += value.get<bool>() ? "true" : "false";
                return true;
            case json::value_t::number_integer:
                appendNumber(out_, value.get<std::int64_t>());
                return true;
            // Kept apart from signed integers because values above 9223372036854775807 do not fit
            // std::int64_t.
            case json::value_t::number_unsigned:
                appendNumber(out_, value.get<std::uint64_t>());
                return true;
            case json::value_t::number_float: {
                const double number = value.get<double>();
                // to_chars would write "inf" or "nan", which are not JSON.
                if (!std::isfinite(number)) return false;
                appendNumber(out_, number);
                return true;
            }
            case json::value_t::null:
                out_ += "null";
                return true;
            case json::value_t::binary:
            case json::value_t::discarded:
                return false;
        }
        return false;
    }

    // Moves the buffer out, so call it once, after write has returned true.
    std::string take() { return std::move(out_); }

private:
    // Does nothing in the compact layout, so callers need not test for it. Each level is two
    // spaces: depth 2 gives a line break and four spaces.
    void newline(int depth) {
        if (!indented_) return;
        out_ += '\n';
        out_.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    // nlohmann keeps members sorted by name, which the export layout asks for.
    bool writeObject(const json& value, int depth) {
        // Returning before any newline call keeps an empty object as {} on one line in the
        // indented layout too.
        if (value.empty()) {
            out_ += "{}";
            return true;
        }
        out_ += '{';
        bool first = true;
        for (const auto& [name, member] : value.items()) {
            if (!first) out_ += ',';
            first = false;
            newline(depth + 1);
            // Names pass the same UTF-8 check as values, so one bad profile or rule key fails the
            // whole document.
            if (!appendString(out_, name)) return false;
            out_ += indented_ ? ": " : ":";
            if (!write(member, depth + 1)) return false;
        }
        // Back at the object's own depth, so the closing brace lines up with the line that opened
        // it.
        newline(depth);
        out_ += '}';
        return true;
    }

    bool writeArray(const json& value, int depth) {
        if (value.empty()) {
            out_ += "[]";
            return true;
        }
        out_ += '[';
        bool first = true;
        for (const json& member : value) {
            if (!first) out_ += ',';
            first = false;
            newline(depth + 1);
            if (!write(member, depth + 1)) return false;
        }
        newline(depth);
        out_ += ']';
        return true;
    }

    bool indented_;
    std::string out_;
};

}  // namespace

json toJson(const Chord& chord) {
    return json{{"code", chord.code}, {"flags", chord.flags}, {"name", chord.name}};
}

json toJson(const Action& action) {
    struct Visitor {
        json operator()(const Action::Preset& preset) const {
            return {{"preset", {{"_0", preset.name}}}};
        }
        json operator()(const Action::Open& open) const {
            return {{"open", {{"_0", open.url.absolute()}}}};
        }
        json operator()(const Action::Keys& keys) const {
            json chords = json::array();
            for (const Chord& chord : keys.chords) chords.push_back(toJson(chord));
            return {{"keys", {{"_0", std::move(chords)}}}};
        }
        json operator()(const Action::Native&) const { return {{"native", json::object()}}; }
        json operator()(const Action::Disabled&) const { return {{"disabled", json::object()}}; }
        json operator()(const Action::Click& click) const {
            return {{"click", {{"_0", click.button}}}};
        }
        json operator()(const Action::Scroll& scroll) const {
            return {{"scroll", {{"_0", rawValue(scroll.direction)}, {"_1", scroll.notches}}}};
        }
    };
    return std::visit(Visitor{}, action.value);
}

Result<json> toJson(const Config& config) {
    if (!std::isfinite(config.duration) || !std::isfinite(config.interval)) {
        return Error{"The long-press duration and double-click interval must be finite numbers.",
                     std::isfinite(config.duration) ? "interval" : "duration"};
    }
    json profiles = json::object();
    for (const auto& [key, profile] : config.profiles) {
        json rules = json::object();
        for (const auto& [ruleKey, action] : profile.rules) rules[ruleKey] = toJson(action);
        profiles[key] = {{"name", profile.name}, {"rules", std::move(rules)}};
    }
    return json{{"version", config.version},   {"enabled", config.enabled},
                {"setup", config.setup},       {"dock", config.dock},
                {"sides", config.sides},       {"profiles", std::move(profiles)},
                {"duration", config.duration}, {"interval", config.interval},
                {"distance", config.distance}};
}

Result<std::string> encode(const Config& config, JsonLayout layout) {
    auto document = toJson(config);
    if (!document.ok()) return document.error();
    Writer writer(layout);
    // A false from write does not say where it failed, so the message covers the configuration as
    // a whole, and the partial text goes away with the writer.
    if (!writer.write(document.value(), 0)) {
        return Error{"The configuration holds text that is not valid UTF-8.", ""};
    }
    return writer.take();
}

}  // namespace vostrel
