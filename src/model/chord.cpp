#include "model/chord.hpp"

#include <algorithm>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "model/text.hpp"

namespace vostrel {

namespace {

constexpr std::uint16_t showDesktopCode = 103;
constexpr std::string_view showDesktopName = "Show Desktop";
constexpr std::size_t maxNameLength = 64;  // exclusive

// Unicode text equality: canonically equivalent spellings (precomposed or not) are equal.
bool sameText(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (ascii(a) && ascii(b)) return false;
    if (!validUtf8(a) || !validUtf8(b)) return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return false;
    const icu::UnicodeString left = nfc->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size()))),
        status);
    const icu::UnicodeString right = nfc->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), static_cast<int32_t>(b.size()))),
        status);
    return U_SUCCESS(status) && left == right;
}

// Escape (53), the left and right command, shift, option and control keys, caps lock and fn.
bool modifierOrEscape(std::uint16_t code) {
    return code >= 53 && code <= 63;
}

bool nameLengthValid(std::string_view name) {
    if (name.empty()) return false;
    // A character takes at least one byte, so short texts need no counting.
    if (name.size() < maxNameLength) return true;
    return graphemeCount(name) < maxNameLength;
}

}  // namespace

std::optional<int> Chord::functionNumber(std::uint16_t code) {
    const auto* found = std::find(function.begin(), function.end(), code);
    if (found == function.end()) return std::nullopt;
    return static_cast<int>(found - function.begin()) + 1;
}

std::optional<std::string_view> Chord::specialName(std::uint16_t code) {
    for (const SpecialKey& key : special) {
        if (key.code == code) return key.name;
    }
    return std::nullopt;
}

bool Chord::valid() const {
    // The Show Desktop entry of the action picker stores fn + F11 under this one name.
    if (code == showDesktopCode && flags == secondaryFunction) return name == showDesktopName;
    if (code >= 128 || modifierOrEscape(code)) return false;
    if ((flags & ~mask) != 0) return false;
    if (flags == 0 && !functionNumber(code) && !specialName(code)) return false;
    return nameLengthValid(name);
}

bool Chord::operator==(const Chord& other) const {
    return code == other.code && flags == other.flags && sameText(name, other.name);
}

}  // namespace vostrel
