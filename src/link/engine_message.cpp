#include "link/engine_message.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

namespace vostrel {

namespace {

using Json = nlohmann::json;

// In the order of the variant's alternatives.
constexpr std::array<std::string_view, std::variant_size_v<EngineMessage::Case>> caseNames{
    "settings",       "detect", "visible", "check",   "request", "reset", "sleep", "wake", "stop",
    "spaceRequested", "status", "button",  "dragged", "paused",  "error"};

template <class C, std::size_t I = 0>
constexpr std::size_t indexOf() {
    if constexpr (std::is_same_v<std::variant_alternative_t<I, EngineMessage::Case>, C>) {
        return I;
    } else {
        return indexOf<C, I + 1>();
    }
}

// The engine's messages follow the main program's in the variant.
constexpr std::size_t firstEngineCase = indexOf<EngineMessage::SpaceRequested>();

// The message of case `index` with default members: exactly the payload-free messages.
template <std::size_t... I>
EngineMessage plainCase(std::size_t index, std::index_sequence<I...>) {
    // in_place_index needs a compile-time constant, so a run-time index can only pick from
    // messages made beforehand. The table is built on the first call, and each alternative must be
    // default-constructible.
    static const std::array<EngineMessage, sizeof...(I)> all{
        EngineMessage{EngineMessage::Case{std::in_place_index<I>}}...};
    // Not bounds-checked: the index must come from a position in caseNames.
    return all[index];
}

// Serves both when no known name is present and when there are two.
constexpr std::string_view keyCountDescription = "Invalid number of keys found, expected one.";

Error failure(std::string description, std::string location) {
    return Error{std::move(description), std::move(location)};
}

// The exact integer value of a JSON number, if it has one: integers as written, and numbers
// with an exponent or a zero fraction only when they hold a whole value that a double keeps
// exactly.
std::optional<std::int64_t> exactSigned(const Json& value) {
    // The library counts unsigned numbers as integers too, so they are excluded here and get their
    // own range check below.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto raw = value.get<std::uint64_t>();
        // The cast below would turn a larger value negative: 9223372036854775807 passes,
        // 9223372036854775808 gives nothing.
        if (raw > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(raw);
    }
    if (value.is_number_float()) {
        // Beyond 2^53 a double no longer tells which integer was written.
        const double raw = value.get<double>();
        // 3.0 and 1e2 pass as 3 and 100, while 1.5 does not. 2^53 itself is refused, because 2^53
        // + 1 rounds to the same double.
        if (!std::isfinite(raw) || std::trunc(raw) != raw || std::fabs(raw) >= 0x1p53)
            return std::nullopt;
        return static_cast<std::int64_t>(raw);
    }
    return std::nullopt;
}

// Nothing is converted: 1 or "true" is an error, located for example at "detect._0".
Result<bool> readBool(const Json& object, const char* member, const std::string& where) {
    const auto found = object.find(member);
    const std::string location = where + "." + member;
    if (found == object.end())
        return failure("The member \"" + std::string(member) + "\" is missing.", location);
    if (!found->is_boolean()) return failure("Expected true or false.", location);
    return found->get<bool>();
}

// Both bounds are inclusive. A number with a fraction, such as 1.5, is reported as not fitting,
// and only a value that is no number at all as the wrong type.
Result<std::int64_t> readInteger(const Json& object, const char* member, const std::string& where,
                                 std::int64_t low, std::int64_t high) {
    const auto found = object.find(member);
    const std::string location = where + "." + member;
    if (found == object.end())
        return failure("The member \"" + std::string(member) + "\" is missing.", location);
    if (!found->is_number()) return failure("Expected an integer.", location);
    const auto value = exactSigned(*found);
    if (!value || *value < low || *value > high)
        return failure("The number does not fit: expected an integer from " + std::to_string(low) +
                           " to " + std::to_string(high) + ".",
                       location);
    return *value;
}

// A button number: any signed 64-bit integer; the receiver judges it.
Result<std::int64_t> readButton(const Json& object, const std::string& where) {
    return readInteger(object, "_0", where, std::numeric_limits<std::int64_t>::min(),
                       std::numeric_limits<std::int64_t>::max());
}

Result<std::string> readString(const Json& object, const char* member, const std::string& where) {
    const auto found = object.find(member);
    const std::string location = where + "." + member;
    if (found == object.end())
        return failure("The member \"" + std::string(member) + "\" is missing.", location);
    if (!found->is_string()) return failure("Expected a string.", location);
    return found->get<std::string>();
}

// One of the four drags by its stored name, exactly.
std::optional<Trigger> dragNamed(std::string_view text) {
    for (const Trigger drag :
         {Trigger::dragUp, Trigger::dragDown, Trigger::dragLeft, Trigger::dragRight})
        if (rawValue(drag) == text) return drag;
    return std::nullopt;
}

// Reads the payload of the case at `index` from its object.
Result<EngineMessage> readCase(std::size_t index, const Json& payload) {
    const std::string where(caseNames[index]);
    switch (index) {
        case indexOf<EngineMessage::Detect>(): {
            auto on = readBool(payload, "_0", where);
            if (!on) return on.error();
            return EngineMessage::detect(on.value());
        }
        case indexOf<EngineMessage::Visible>(): {
            auto shown = readBool(payload, "_0", where);
            if (!shown) return shown.error();
            return EngineMessage::visible(shown.value());
        }
        case indexOf<EngineMessage::SpaceRequested>(): {
            auto code =
                readInteger(payload, "_0", where, 0, std::numeric_limits<std::uint16_t>::max());
            if (!code) return code.error();
            return EngineMessage::spaceRequested(static_cast<std::uint16_t>(code.value()));
        }
        case indexOf<EngineMessage::Status>(): {
            auto trusted = readBool(payload, "trusted", where);
            if (!trusted) return trusted.error();
            auto listening = readBool(payload, "listening", where);
            if (!listening) return listening.error();
            return EngineMessage::status(trusted.value(), listening.value());
        }
        case indexOf<EngineMessage::Button>(): {
            auto number = readButton(payload, where);
            if (!number) return number.error();
            auto down = readBool(payload, "_1", where);
            if (!down) return down.error();
            return EngineMessage::button(number.value(), down.value());
        }
        case indexOf<EngineMessage::Dragged>(): {
            auto number = readButton(payload, where);
            if (!number) return number.error();
            auto text = readString(payload, "_1", where);
            if (!text) return text.error();
            const auto direction = dragNamed(text.value());
            if (!direction)
                return failure(
                    "Expected \"Drag up\", \"Drag down\", \"Drag left\" or \"Drag right\".",
                    where + "._1");
            return EngineMessage::dragged(number.value(), *direction);
        }
        case indexOf<EngineMessage::Error>(): {
            auto text = readString(payload, "_0", where);
            if (!text) return text.error();
            return EngineMessage::error(std::move(text).value());
        }
        default:
            break;
    }
    // The payload-free cases: the object's contents do not matter.
    return plainCase(index, std::make_index_sequence<caseNames.size()>{});
}

Json payloadOf(const EngineMessage::Case& value) {
    return std::visit(
        [](const auto& c) -> Json {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, EngineMessage::Detect>) {
                return {{"_0", c.on}};
            } else if constexpr (std::is_same_v<C, EngineMessage::Visible>) {
                return {{"_0", c.shown}};
            } else if constexpr (std::is_same_v<C, EngineMessage::SpaceRequested>) {
                return {{"_0", c.code}};
            } else if constexpr (std::is_same_v<C, EngineMessage::Status>) {
                return {{"trusted", c.trusted}, {"listening", c.listening}};
            } else if constexpr (std::is_same_v<C, EngineMessage::Button>) {
                return {{"_0", c.number}, {"_1", c.down}};
            } else if constexpr (std::is_same_v<C, EngineMessage::Dragged>) {
                return {{"_0", c.number}, {"_1", rawValue(c.direction)}};
            } else if constexpr (std::is_same_v<C, EngineMessage::Error>) {
                return {{"_0", c.text}};
            } else {
                return Json::object();
            }
        },
        value);
}

}  // namespace

std::string_view EngineMessage::name() const {
    return caseNames[value.index()];
}

bool EngineMessage::toEngine() const {
    // Holds only while all the main program's cases stand before SpaceRequested in the variant.
    return value.index() < firstEngineCase;
}

Result<std::string> encode(const EngineMessage& message) {
    Json document = Json::object();
    document[std::string(message.name())] = payloadOf(message.value);
    try {
        // Line feeds inside strings are escaped and no indent is added, so the result stays on one
        // line, as a reader that splits at line feeds needs.
        return document.dump();
    } catch (const Json::exception&) {
        // Only text that is not UTF-8 has no JSON form.
        return failure("The message text is not valid UTF-8.", std::string(message.name()));
    }
}

Result<EngineMessage> decodeEngineMessage(std::string_view json) {
    constexpr std::string_view notJson =
        "The data couldn't be read because it isn't in the correct format.";
    // JSON text never holds a raw NUL, and the parser would take one for the end of input.
    if (json.find('\0') != std::string_view::npos) return failure(std::string(notJson), "");
    // The last argument turns exceptions off; malformed text yields a discarded value instead.
    const Json document = Json::parse(json.begin(), json.end(), nullptr, false);
    if (document.is_discarded()) return failure(std::string(notJson), "");
    if (!document.is_object()) return failure("Expected an object.", "");

    std::optional<std::size_t> found;
    // Goes through the known names, not the object's members, so {"check":{},"x":1} is read as
    // check, while {"check":{},"stop":{}} fails at the second match.
    for (std::size_t index = 0; index < caseNames.size(); ++index) {
        if (!document.contains(caseNames[index])) continue;
        if (found) return failure(std::string(keyCountDescription), "");
        found = index;
    }
    if (!found) return failure(std::string(keyCountDescription), "");

    const Json& payload = document.at(std::string(caseNames[*found]));
    // Checked before readCase, whose member lookups expect an object; null or an array is refused
    // for payload-free cases too.
    if (!payload.is_object()) return failure("Expected an object.", std::string(caseNames[*found]));
    return readCase(*found, payload);
}

}  // namespace vostrel
