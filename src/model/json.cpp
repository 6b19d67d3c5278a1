#include "model/json.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

#include <nlohmann/json.hpp>
#include "model/json_support.hpp"
#include "model/text.hpp"

namespace vostrel {

namespace {

using nlohmann::json;

using json_support::child;
using json_support::element;
using json_support::exactInteger;
using json_support::mismatch;

using json_support::actionCases;

// Reads members of objects, keeping the first failure.
class Reader {
public:
    [[nodiscard]] const Error& error() const { return *error_; }

    bool fail(Error error) {
        if (!error_) error_ = std::move(error);
        return false;
    }

    const json* member(const json& object, std::string_view name, const std::string& location) {
        auto found = object.find(name);
        if (found == object.end()) {
            fail(json_support::missing(child(location, name)));
            return nullptr;
        }
        return &*found;
    }

    bool object(const json& value, const std::string& location) {
        return value.is_object() || fail(mismatch(location, "an object"));
    }

    bool boolean(const json& object, std::string_view name, const std::string& location,
                 bool& out) {
        const json* value = member(object, name, location);
        if (value == nullptr) return false;
        if (!value->is_boolean()) return fail(mismatch(child(location, name), "true or false"));
        out = value->get<bool>();
        return true;
    }

    bool number(const json& object, std::string_view name, const std::string& location,
                double& out) {
        const json* value = member(object, name, location);
        if (value == nullptr) return false;
        if (!value->is_number()) return fail(mismatch(child(location, name), "a number"));
        out = value->get<double>();
        return true;
    }

    template <class T>
    bool integer(const json& value, const std::string& location, T& out) {
        const auto number = exactInteger<T>(value);
        if (!number) return fail(mismatch(location, json_support::integerRange<T>()));
        out = *number;
        return true;
    }

    template <class T>
    bool integer(const json& object, std::string_view name, const std::string& location, T& out) {
        const json* value = member(object, name, location);
        return value != nullptr && integer(*value, child(location, name), out);
    }

    bool string(const json& object, std::string_view name, const std::string& location,
                std::string& out) {
        const json* value = member(object, name, location);
        if (value == nullptr) return false;
        if (!value->is_string()) return fail(mismatch(child(location, name), "a string"));
        out = value->get_ref<const std::string&>();
        return true;
    }

    // The member as an object or array, for the caller to read further.
    const json* container(const json& object, std::string_view name, const std::string& location,
                          bool array) {
        const json* value = member(object, name, location);
        if (value == nullptr) return nullptr;
        if (array ? !value->is_array() : !value->is_object()) {
            fail(mismatch(child(location, name), array ? "an array" : "an object"));
            return nullptr;
        }
        return value;
    }

private:
    std::optional<Error> error_;
};

bool readChord(Reader& reader, const json& value, const std::string& location, Chord& chord) {
    return reader.object(value, location) && reader.integer(value, "code", location, chord.code) &&
           reader.integer(value, "flags", location, chord.flags) &&
           reader.string(value, "name", location, chord.name);
}

bool readKeys(Reader& reader, const json& payload, const std::string& location, Action& action) {
    const json* list = reader.container(payload, "_0", location, true);
    if (list == nullptr) return false;
    const std::string path = child(location, "_0");
    std::vector<Chord> chords;
    chords.reserve(list->size());
    for (std::size_t i = 0; i < list->size(); ++i) {
        Chord chord;
        if (!readChord(reader, (*list)[i], element(path, i), chord)) return false;
        chords.push_back(std::move(chord));
    }
    action = Action::keys(std::move(chords));
    return true;
}

bool readAction(Reader& reader, const json& value, const std::string& location, Action& action) {
    if (!reader.object(value, location)) return false;
    // Only the recognised members count; any others are ignored.
    std::string_view name;
    int found = 0;
    for (std::string_view candidate : actionCases) {
        if (value.contains(candidate)) {
            name = candidate;
            ++found;
        }
    }
    if (found != 1) return reader.fail({std::string(invalidCaseCount), location});
    const json* payload = reader.container(value, name, location, false);
    if (payload == nullptr) return false;
    const std::string path = child(location, name);
    if (name == "preset") {
        std::string preset;
        if (!reader.string(*payload, "_0", path, preset)) return false;
        action = Action::preset(std::move(preset));
    } else if (name == "open") {
        std::string text;
        if (!reader.string(*payload, "_0", path, text)) return false;
        auto url = Url::parse(text);
        if (!url) return reader.fail(mismatch(child(path, "_0"), "a URL"));
        action = Action::open(std::move(*url));
    } else if (name == "keys") {
        return readKeys(reader, *payload, path, action);
    } else if (name == "native") {
        action = Action::native();
    } else {
        action = Action::disabled();
    }
    return true;
}

bool readProfile(Reader& reader, const json& value, const std::string& location, Profile& profile) {
    if (!reader.object(value, location) || !reader.string(value, "name", location, profile.name)) {
        return false;
    }
    const json* rules = reader.container(value, "rules", location, false);
    if (rules == nullptr) return false;
    const std::string path = child(location, "rules");
    for (auto& [key, rule] : rules->items()) {
        Action action;
        if (!readAction(reader, rule, child(path, key), action)) return false;
        // The document's members come in key order, so each lands at the end.
        profile.rules.emplace_hint(profile.rules.end(), key, std::move(action));
    }
    return true;
}

bool readSides(Reader& reader, const json& object, const std::string& location,
               std::vector<std::int64_t>& sides) {
    const json* list = reader.container(object, "sides", location, true);
    if (list == nullptr) return false;
    const std::string path = child(location, "sides");
    sides.clear();
    for (std::size_t i = 0; i < list->size(); ++i) {
        std::int64_t side = 0;
        if (!reader.integer((*list)[i], element(path, i), side)) return false;
        sides.push_back(side);
    }
    return true;
}

bool readProfiles(Reader& reader, const json& object, const std::string& location,
                  std::map<std::string, Profile>& profiles) {
    const json* map = reader.container(object, "profiles", location, false);
    if (map == nullptr) return false;
    const std::string path = child(location, "profiles");
    profiles.clear();
    for (auto& [key, value] : map->items()) {
        Profile profile;
        if (!readProfile(reader, value, child(path, key), profile)) return false;
        profiles.emplace_hint(profiles.end(), key, std::move(profile));
    }
    return true;
}

Result<Config> readConfig(const json& value, const std::string& location) {
    Reader reader;
    Config config;
    const bool read = reader.object(value, location) &&
                      reader.integer(value, "version", location, config.version) &&
                      reader.boolean(value, "enabled", location, config.enabled) &&
                      reader.boolean(value, "setup", location, config.setup) &&
                      reader.boolean(value, "dock", location, config.dock) &&
                      readSides(reader, value, location, config.sides) &&
                      readProfiles(reader, value, location, config.profiles) &&
                      reader.number(value, "duration", location, config.duration) &&
                      reader.number(value, "interval", location, config.interval);
    if (!read) return reader.error();
    return config;
}

// Writing. nlohmann's own dump does not promise the shortest round-trip form for doubles;
// std::to_chars does.

bool appendString(std::string& out, const std::string& text) {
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
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, result.ptr);
}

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
            case json::value_t::number_unsigned:
                appendNumber(out_, value.get<std::uint64_t>());
                return true;
            case json::value_t::number_float: {
                const double number = value.get<double>();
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

    std::string take() { return std::move(out_); }

private:
    void newline(int depth) {
        if (!indented_) return;
        out_ += '\n';
        out_.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    // nlohmann keeps members sorted by name, which the export layout asks for.
    bool writeObject(const json& value, int depth) {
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
            if (!appendString(out_, name)) return false;
            out_ += indented_ ? ": " : ":";
            if (!write(member, depth + 1)) return false;
        }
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
                {"duration", config.duration}, {"interval", config.interval}};
}

Result<std::string> encode(const Config& config, JsonLayout layout) {
    auto document = toJson(config);
    if (!document.ok()) return document.error();
    Writer writer(layout);
    if (!writer.write(document.value(), 0)) {
        return Error{"The configuration holds text that is not valid UTF-8.", ""};
    }
    return writer.take();
}

Result<Config> configFrom(const json& value, std::string_view location) {
    return readConfig(value, std::string(location));
}

Result<Action> actionFrom(const json& value, std::string_view location) {
    Reader reader;
    Action action;
    if (!readAction(reader, value, std::string(location), action)) return reader.error();
    return action;
}

Result<Chord> chordFrom(const json& value, std::string_view location) {
    Reader reader;
    Chord chord;
    if (!readChord(reader, value, std::string(location), chord)) return reader.error();
    return chord;
}

}  // namespace vostrel
