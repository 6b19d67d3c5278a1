// Decoding a configuration straight from its bytes, without building a JSON document first:
// the stored configuration can be up to two million bytes, and a document tree costs more than
// the configuration it holds. Of repeated member names the last one counts, as in a document
// tree.

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/json.hpp"
#include "model/json_support.hpp"
#include "model/member_failures.hpp"

namespace vostrel {

namespace {

using json_support::mismatch;
using nlohmann::json;

// What a container is, and so what each of its members or elements must be.
enum class Kind {
    root,
    config,
    sides,
    profiles,
    profile,
    rules,
    action,
    presetPayload,
    openPayload,
    keysPayload,
    chords,
    chord,
    emptyPayload,  // of native and disabled: contents ignored
    clickPayload,
    scrollPayload,
    skip,          // a value nobody reads
};

// What the next value must be.
enum class Expect {
    skip,
    boolean,
    int64,
    uint16,
    uint64,
    number,
    string,
    object,
    array,
    clickButton,  // an integer within the buttons a click may press
    notches,      // an integer within the notches a scroll may turn
    direction,    // a string naming a scroll direction
};

// A default-made Want means that the next value is passed over unread and without an error.
struct Want {
    Expect expect = Expect::skip;
    Kind kind = Kind::skip;  // the container to open, for object and array
};

// Action cases by bit.
using json_support::actionCases;

// One open container on the reader's stack: where it sits, which members were seen or failed, and
// the part built so far. One struct serves every kind, so a given kind leaves many of the fields
// idle.
struct Frame {
    Frame(Kind kind, std::string name, bool array)
        : kind(kind), name(std::move(name)), array(array) {}

    Kind kind;
    std::string name;  // this container's member name or index text in its parent
    bool array;
    std::string key;              // member being read
    // Bit i stands for position i in the name list of this kind, so a repeated member still counts
    // once.
    std::uint32_t seen = 0;       // members or action cases present
    MemberFailures pending;       // objects: members whose value failed
    std::optional<Error> failed;  // arrays: the first failed element
    std::size_t count = 0;        // arrays: elements so far
    int depth = 0;                // skip: nesting inside

    // What the container builds.
    Profile profile;
    // Built in a payload frame, handed up to the action frame and from there into the rules.
    Action action;
    Chord chord;
    std::vector<Chord> chords;
    std::vector<std::int64_t> sides;
    std::map<std::string, Profile> profiles;
    std::map<std::string, Action> rules;
};

// Members of each record, in the order their absence is reported.
constexpr std::array<std::string_view, 8> configMembers{
    "version", "enabled", "setup", "dock", "sides", "profiles", "duration", "interval"};
constexpr std::array<std::string_view, 2> profileMembers{"name", "rules"};
constexpr std::array<std::string_view, 3> chordMembers{"code", "flags", "name"};
constexpr std::array<std::string_view, 1> payloadMembers{"_0"};
constexpr std::array<std::string_view, 2> scrollMembers{"_0", "_1"};
// Required from this version on; unknown, and so ignored, before it.
constexpr std::string_view distanceMember = "distance";
constexpr std::int64_t distanceSince = 4;
constexpr std::uint32_t distanceSeen = 1u << configMembers.size();

// The position found doubles as the bit number in Frame::seen; -1 marks a name the list doesn't
// hold.
template <std::size_t N>
int indexOf(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == name) return static_cast<int>(i);
    }
    return -1;
}

class Reader {
public:
    Reader() {
        // The longest path, from the root to a chord, is nine frames, and a skip frame on top
        // makes ten, so the stack doesn't have to grow and move its frames.
        stack_.reserve(16);
        stack_.emplace_back(Kind::root, "", false);
    }

    [[nodiscard]] Result<Config> result() {
        // An error wins over whatever was stored before or after it, so a half-filled
        // configuration is not handed out. Call this once, after parsing, since the configuration
        // is moved out.
        if (error_) return *error_;
        return std::move(config_);
    }

    // Scalars.
    bool null() { return scalar(json(nullptr)); }
    bool boolean(bool value) { return scalar(json(value)); }
    bool number_integer(json::number_integer_t value) { return scalar(json(value)); }
    bool number_unsigned(json::number_unsigned_t value) { return scalar(json(value)); }
    bool number_float(json::number_float_t value, const json::string_t&) {
        return scalar(json(value));
    }
    bool string(json::string_t& value) {
        if (skipping()) return true;
        const Want want = wanted();
        if (want.expect == Expect::skip) return true;
        if (want.expect == Expect::direction) {
            const auto direction = scrollDirectionFrom(value);
            if (!direction) return refuse(want);
            stack_.back().action = Action::scroll(*direction, scrollNotches());
            advance();
            return true;
        }
        if (want.expect != Expect::string) return refuse(want);
        store(std::move(value));
        advance();
        return true;
    }
    bool binary(json::binary_t&) { return true; }

    bool start_object(std::size_t) { return open(false); }
    bool start_array(std::size_t) { return open(true); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(json::string_t& name) {
        Frame& top = stack_.back();
        if (top.kind == Kind::skip) return true;
        // The last of duplicate members counts: forget what an earlier one did.
        top.pending.cancel(name);
        // The name is moved from here, so the cancelling above has to come first. In {"dock": 1,
        // "dock": true} the second key wipes the failure of the first; in the reverse order the 1
        // fails and stays failed.
        top.key = std::move(name);
        // The member counts as present before its value is known, so a wrong value is reported as
        // wrong and not as missing.
        markSeen(top);
        return true;
    }

    bool parse_error(std::size_t byte, const std::string&, const nlohmann::detail::exception&) {
        // This replaces an error the root may already hold: text that isn't JSON is reported as
        // such, whatever was wrong with its contents. Returning false ends the parsing.
        error_ = json_support::notJson(byte);
        return false;
    }

private:
    bool skipping() const { return stack_.back().kind == Kind::skip; }

    std::string location() const {
        std::string path;
        // Starts at 1 because the root frame has no name. Names of array elements already carry
        // their brackets, such as "[2]", and are appended as they are.
        for (std::size_t i = 1; i < stack_.size(); ++i) {
            const Frame& frame = stack_[i];
            path = stack_[i - 1].array ? path + frame.name : json_support::child(path, frame.name);
        }
        return path;
    }

    // Where the next value of the top container sits.
    std::string valueLocation() const {
        const Frame& top = stack_.back();
        if (top.kind == Kind::root) return "";
        // For an element the count is the index of the value now being read, so this holds only
        // until advance() runs.
        if (top.array) return json_support::element(location(), top.count);
        return json_support::child(location(), top.key);
    }

    void markSeen(Frame& top) {
        int bit = -1;
        switch (top.kind) {
            case Kind::config:
                bit = top.key == distanceMember ? static_cast<int>(configMembers.size())
                                                : indexOf(configMembers, top.key);
                break;
            case Kind::profile:
                bit = indexOf(profileMembers, top.key);
                break;
            case Kind::chord:
                bit = indexOf(chordMembers, top.key);
                break;
            case Kind::presetPayload:
            case Kind::openPayload:
            case Kind::keysPayload:
            case Kind::clickPayload:
                bit = indexOf(payloadMembers, top.key);
                break;
            case Kind::scrollPayload:
                bit = indexOf(scrollMembers, top.key);
                break;
            case Kind::action:
                bit = indexOf(actionCases, top.key);
                break;
            default:
                break;
        }
        if (bit >= 0) top.seen |= 1u << bit;
    }

    Want wanted() const {
        const Frame& top = stack_.back();
        if (top.array && top.failed) return {};
        switch (top.kind) {
            case Kind::root:
                return {Expect::object, Kind::config};
            case Kind::config: {
                const std::string& k = top.key;
                if (k == "version" || k == distanceMember) return {Expect::int64};
                if (k == "enabled" || k == "setup" || k == "dock") return {Expect::boolean};
                if (k == "sides") return {Expect::array, Kind::sides};
                if (k == "profiles") return {Expect::object, Kind::profiles};
                if (k == "duration" || k == "interval") return {Expect::number};
                return {};
            }
            case Kind::sides:
                return {Expect::int64};
            case Kind::profiles:
                return {Expect::object, Kind::profile};
            case Kind::profile:
                if (top.key == "name") return {Expect::string};
                if (top.key == "rules") return {Expect::object, Kind::rules};
                return {};
            case Kind::rules:
                return {Expect::object, Kind::action};
            case Kind::action: {
                const int index = indexOf(actionCases, top.key);
                if (index < 0) return {};
                static constexpr std::array<Kind, actionCases.size()> payloads{
                    Kind::presetPayload, Kind::openPayload,  Kind::keysPayload,  Kind::emptyPayload,
                    Kind::emptyPayload,  Kind::clickPayload, Kind::scrollPayload};
                return {Expect::object, payloads[static_cast<std::size_t>(index)]};
            }
            case Kind::presetPayload:
            case Kind::openPayload:
                return top.key == "_0" ? Want{Expect::string} : Want{};
            case Kind::keysPayload:
                return top.key == "_0" ? Want{Expect::array, Kind::chords} : Want{};
            case Kind::clickPayload:
                return top.key == "_0" ? Want{Expect::clickButton} : Want{};
            case Kind::scrollPayload:
                if (top.key == "_0") return {Expect::direction};
                if (top.key == "_1") return {Expect::notches};
                return {};
            case Kind::chords:
                return {Expect::object, Kind::chord};
            case Kind::chord:
                if (top.key == "code") return {Expect::uint16};
                if (top.key == "flags") return {Expect::uint64};
                if (top.key == "name") return {Expect::string};
                return {};
            case Kind::emptyPayload:
            case Kind::skip:
                return {};
        }
        return {};
    }

    static std::string_view expected(const Want& want) {
        switch (want.expect) {
            case Expect::boolean:
                return "true or false";
            case Expect::int64:
                return json_support::integerRange<std::int64_t>();
            case Expect::uint16:
                return json_support::integerRange<std::uint16_t>();
            case Expect::uint64:
                return json_support::integerRange<std::uint64_t>();
            case Expect::number:
                return "a number";
            case Expect::string:
                return "a string";
            case Expect::object:
                return "an object";
            case Expect::array:
                return "an array";
            case Expect::clickButton:
                return clickButtonRange;
            case Expect::notches:
                return notchesRange;
            case Expect::direction:
                return R"(one of "up", "down", "left" and "right")";
            case Expect::skip:
                return "";
        }
        return "";
    }

    static constexpr std::string_view clickButtonRange = "an integer from 0 to 15";
    static constexpr std::string_view notchesRange = "an integer from 1 to 20";
    static_assert(Config::maxClickButton == 15 && Config::maxNotches == 20);

    // The value now ending failed: an object keeps it against the member, in case a later
    // member of the same name replaces it; an array fails as a whole.
    void fail(std::string_view expected, std::optional<Error> inside = std::nullopt) {
        Frame& top = stack_.back();
        if (top.kind != Kind::root && !top.array) {
            top.pending.add(top.key, expected, std::move(inside));
            return;
        }
        // Neither the root nor an array has a later member that could make good a failure, so the
        // first error is kept for good.
        std::optional<Error>& first = top.kind == Kind::root ? error_ : top.failed;
        // An error from inside a nested container already has its own location; otherwise one is
        // made from where the value sits.
        if (!first) first = inside ? std::move(*inside) : mismatch(valueLocation(), expected);
    }

    void fail(Error inside) { fail({}, std::move(inside)); }

    bool refuse(const Want& want) {
        // Must run before advance(), because the location uses the element count. In [3, "x"] the
        // count is still 1, the index of "x", when it is refused.
        fail(expected(want));
        advance();
        return true;
    }

    void advance() {
        Frame& top = stack_.back();
        // Objects find their place by key, so only arrays count.
        if (top.array) ++top.count;
    }

    bool scalar(const json& value) {
        if (skipping()) return true;
        const Want want = wanted();
        switch (want.expect) {
            case Expect::skip:
                advance();
                return true;
            case Expect::boolean:
                if (!value.is_boolean()) return refuse(want);
                storeBoolean(value.get<bool>());
                break;
            case Expect::number:
                if (!value.is_number()) return refuse(want);
                storeNumber(value.get<double>());
                break;
            case Expect::int64: {
                const auto number = json_support::exactInteger<std::int64_t>(value);
                if (!number) return refuse(want);
                storeInteger(*number);
                break;
            }
            case Expect::uint16: {
                const auto number = json_support::exactInteger<std::uint16_t>(value);
                if (!number) return refuse(want);
                stack_.back().chord.code = *number;
                break;
            }
            case Expect::uint64: {
                const auto number = json_support::exactInteger<std::uint64_t>(value);
                if (!number) return refuse(want);
                stack_.back().chord.flags = *number;
                break;
            }
            case Expect::clickButton: {
                const auto number = json_support::exactInteger<std::int64_t>(value);
                if (!number || *number < 0 || *number > Config::maxClickButton)
                    return refuse(want);
                stack_.back().action = Action::click(*number);
                break;
            }
            case Expect::notches: {
                const auto number = json_support::exactInteger<std::int64_t>(value);
                if (!number || *number < 1 || *number > Config::maxNotches) return refuse(want);
                Action& action = stack_.back().action;
                action = Action::scroll(scrollDirection(), *number);
                break;
            }
            case Expect::string:
            case Expect::object:
            case Expect::array:
            case Expect::direction:
                return refuse(want);
        }
        advance();
        return true;
    }

    // A scroll payload's members come in any order: each keeps what the other one set.
    std::int64_t scrollNotches() const {
        const auto* scroll = stack_.back().action.as<Action::Scroll>();
        return scroll ? scroll->notches : 1;
    }
    Action::Scroll::Direction scrollDirection() const {
        const auto* scroll = stack_.back().action.as<Action::Scroll>();
        return scroll ? scroll->direction : Action::Scroll::Direction::down;
    }

    // Booleans are wanted only by the configuration itself, so the key alone picks the field. The
    // value goes straight into the result, which is dropped if an error turns up later.
    void storeBoolean(bool value) {
        Frame& top = stack_.back();
        if (top.key == "enabled") config_.enabled = value;
        if (top.key == "setup") config_.setup = value;
        if (top.key == "dock") config_.dock = value;
    }

    void storeNumber(double value) {
        if (stack_.back().key == "duration") config_.duration = value;
        if (stack_.back().key == "interval") config_.interval = value;
    }

    void storeInteger(std::int64_t value) {
        Frame& top = stack_.back();
        if (top.kind == Kind::sides) {
            top.sides.push_back(value);
        } else if (top.key == distanceMember) {
            config_.distance = value;
        } else {
            config_.version = value;
        }
    }

    void store(std::string&& value) {
        Frame& top = stack_.back();
        switch (top.kind) {
            case Kind::profile:
                top.profile.name = std::move(value);
                break;
            case Kind::chord:
                top.chord.name = std::move(value);
                break;
            case Kind::presetPayload:
                top.action = Action::preset(std::move(value));
                break;
            case Kind::openPayload:
                if (auto url = Url::parse(value)) {
                    top.action = Action::open(std::move(*url));
                } else {
                    // The payload frame is still on top, so the failure is held against its "_0"
                    // member and comes out when the payload closes.
                    fail("a URL");
                }
                break;
            default:
                break;
        }
    }

    // Each container that starts either pushes a frame or deepens a skipped one, so that its end
    // event in close() has something to undo.
    bool open(bool array) {
        Frame& top = stack_.back();
        if (top.kind == Kind::skip) {
            // Nesting inside a skipped value costs a counter and no frames. For an unknown member
            // {"a": [1]} the object pushes the skip frame, the list raises the depth to 1 and its
            // end lowers it to 0, and the object's end pops the frame.
            ++top.depth;
            return true;
        }
        const Want want = wanted();
        const Expect shape = array ? Expect::array : Expect::object;
        // Worked out before the push, which makes the new frame the top one and may invalidate the
        // reference to the old.
        std::string name = top.kind == Kind::root ? std::string()
                           : top.array            ? "[" + std::to_string(top.count) + "]"
                                                  : top.key;
        if (want.expect == shape) {
            stack_.emplace_back(want.kind, std::move(name), array);
            return true;
        }
        // The failure has to be recorded while the parent is still on top; after the push it would
        // land in the skip frame and be lost.
        if (want.expect != Expect::skip) fail(expected(want));
        stack_.emplace_back(Kind::skip, std::move(name), array);
        return true;
    }

    template <std::size_t N>
    std::optional<Error> absent(const Frame& frame, const std::array<std::string_view, N>& names) {
        for (std::size_t i = 0; i < N; ++i) {
            if ((frame.seen & (1u << i)) == 0) {
                // Only the first absent member is named, in the order of the list. The frame is
                // still on the stack, so location() includes it.
                return json_support::missing(json_support::child(location(), names[i]));
            }
        }
        return std::nullopt;
    }

    // The error of the container now ending, if any.
    std::optional<Error> verdict(const Frame& frame) {
        if (frame.failed) return frame.failed;
        if (frame.kind == Kind::action) {
            const int cases = std::popcount(frame.seen);
            if (cases != 1) return Error{std::string(invalidCaseCount), location()};
        }
        // Of an action only the one recognised case's failure counts; others were skipped.
        const bool action = frame.kind == Kind::action;
        const bool distanceKnown = frame.kind == Kind::config && config_.version >= distanceSince;
        const auto* first = frame.pending.first([&](std::string_view name) {
            if (frame.kind == Kind::config && name == distanceMember) return distanceKnown;
            return !action || indexOf(actionCases, name) >= 0;
        });
        if (first != nullptr) {
            if (first->inside > 0) return frame.pending.inside(*first);
            return mismatch(json_support::child(location(), frame.pending.name(*first)),
                            first->expected);
        }
        switch (frame.kind) {
            case Kind::config:
                if (auto gap = absent(frame, configMembers)) return gap;
                if (distanceKnown && (frame.seen & distanceSeen) == 0)
                    return json_support::missing(json_support::child(location(), distanceMember));
                return std::nullopt;
            case Kind::profile:
                return absent(frame, profileMembers);
            case Kind::chord:
                return absent(frame, chordMembers);
            case Kind::presetPayload:
            case Kind::openPayload:
            case Kind::keysPayload:
            case Kind::clickPayload:
                return absent(frame, payloadMembers);
            case Kind::scrollPayload:
                return absent(frame, scrollMembers);
            default:
                return std::nullopt;
        }
    }

    bool close() {
        // The end of a container nested in a skipped one, which has no frame of its own.
        if (stack_.back().kind == Kind::skip && stack_.back().depth > 0) {
            --stack_.back().depth;
            return true;
        }
        std::optional<Error> error =
            stack_.back().kind == Kind::skip ? std::nullopt : verdict(stack_.back());
        // The frame is judged and handed over while still on the stack, because location() walks
        // the stack for its path. The root frame isn't closed by any event, so there is a parent
        // below.
        if (!error) commit(stack_.back(), stack_[stack_.size() - 2]);
        stack_.pop_back();
        // Comes after the pop, so that the error is charged to the parent, which keeps it against
        // the member or fails as an array. In this way an error climbs one level with each closing
        // container until it reaches the root.
        if (error) fail(std::move(*error));
        advance();
        return true;
    }

    // Hands a finished container to the one holding it.
    void commit(Frame& frame, Frame& parent) {
        switch (frame.kind) {
            case Kind::config:
                break;
            case Kind::sides:
                config_.sides = std::move(frame.sides);
                break;
            case Kind::profiles:
                config_.profiles = std::move(frame.profiles);
                break;
            case Kind::profile:
                parent.profiles.insert_or_assign(parent.profiles.end(), frame.name,
                                                 std::move(frame.profile));
                break;
            case Kind::rules:
                parent.profile.rules = std::move(frame.rules);
                break;
            case Kind::action:
                parent.rules.insert_or_assign(parent.rules.end(), frame.name,
                                              std::move(frame.action));
                break;
            case Kind::presetPayload:
            case Kind::openPayload:
            case Kind::keysPayload:
            case Kind::clickPayload:
            case Kind::scrollPayload:
                parent.action = std::move(frame.action);
                break;
            case Kind::chords:
                parent.action = Action::keys(std::move(frame.chords));
                break;
            case Kind::chord:
                parent.chords.push_back(std::move(frame.chord));
                break;
            case Kind::emptyPayload:
                parent.action = parent.key == "native" ? Action::native() : Action::disabled();
                break;
            case Kind::skip:
            case Kind::root:
                break;
        }
    }

    std::vector<Frame> stack_;
    Config config_;
    // Set by a syntax error or by a failure that has climbed to the root; errors further down wait
    // in their frames.
    std::optional<Error> error_;
};

}  // namespace

// Checks form only: types, integer ranges, required members and that addresses parse. Limits such
// as the number of chords or the timing ranges belong to Config::valid, which the caller has to
// ask separately.
Result<Config> decodeConfig(std::string_view bytes) {
    // JSON text never holds a raw NUL, and the parser would take one for the end of input.
    if (const auto nul = bytes.find('\0'); nul != std::string_view::npos) {
        return json_support::notJson(nul);
    }
    Reader reader;
    (void)json::sax_parse(bytes.begin(), bytes.end(), &reader);
    // The parser's return value can be ignored, because a syntax error has already been recorded
    // by parse_error().
    return reader.result();
}

}  // namespace vostrel
