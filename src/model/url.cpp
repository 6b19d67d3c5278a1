/*
 * Parses URL text and builds file URLs, keeping the full text beside a decoded path. Url::parse
 * lets uriparser check the syntax and mark scheme and host, then cuts the path from the text
 * itself and decodes it; Url::file goes the other way and encodes a plain path. Both store the
 * path without its trailing slash, on which lastComponent and extension rely.
 */
#include "model/url.hpp"

#include <uriparser/Uri.h>

#include <algorithm>
#include <cctype>

namespace vostrel {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The size test has to come first, since std::equal reads as many characters of b as a has.
    // The casts keep tolower defined for bytes above 0x7F.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The parser has already checked that every "%" starts a valid escape.
std::string percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            // Each escape is decoded once: "%41" gives 4 * 16 + 1 = 65, "A", and "%2520" gives
            // "%20".
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// A "%", "?" or "#" in a file name is not in the list and gets escaped, so it can't be read as URL
// syntax; "/" stays, as it separates the components.
bool allowedInPath(unsigned char c) {
    if (std::isalnum(c)) return true;
    return std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(c)) !=
           std::string_view::npos;
}

std::string percentEncodedPath(std::string_view path) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (char ch : path) {
        auto c = static_cast<unsigned char>(ch);
        if (allowedInPath(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            // The unsigned byte keeps both indexes within 0 to 15: 0xC3 becomes "%C3".
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 0xF]);
        }
    }
    return out;
}

std::string_view range(const UriTextRangeA& r) {
    if (r.first == nullptr || r.afterLast == nullptr) return {};
    return {r.first, static_cast<std::size_t>(r.afterLast - r.first)};
}

// The raw path of text the parser accepted: after the scheme and the authority, before the
// query and the fragment. Neither "?" nor "#" can appear unescaped earlier, nor "/" in the
// authority, so plain splitting is exact here.
std::string_view rawPath(std::string_view text, bool hasScheme, std::size_t schemeLength) {
    // The fragment goes first because it may itself contain "?". "//h/a?b#c" ends as "/a".
    text = text.substr(0, text.find('#'));
    text = text.substr(0, text.find('?'));
    if (hasScheme) text.remove_prefix(schemeLength + 1);
    if (text.starts_with("//")) {
        auto slash = text.find('/', 2);
        text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
    }
    return text;
}

std::string withoutTrailingSlash(std::string path) {
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    UriUriA uri;
    const char* errorPos = nullptr;
    if (uriParseSingleUriExA(&uri, text.data(), text.data() + text.size(), &errorPos) !=
        URI_SUCCESS) {
        return std::nullopt;
    }
    Parts parts;
    parts.absolute = std::string(text);
    // Scheme and host are copied, and hasScheme taken, before the parser's members are freed.
    parts.scheme = std::string(range(uri.scheme));
    parts.host = std::string(range(uri.hostText));
    const bool hasScheme = uri.scheme.first != nullptr;
    uriFreeUriMembersA(&uri);

    parts.path =
        withoutTrailingSlash(percentDecoded(rawPath(text, hasScheme, parts.scheme.size())));
    // A NUL would end the path early wherever it is handed to the system, naming another file.
    if (parts.path.find('\0') != std::string::npos) return std::nullopt;
    return Url(std::move(parts));
}

Url Url::file(std::string_view absolutePath, bool directory) {
    absolutePath = absolutePath.substr(0, absolutePath.find('\0'));
    std::string path(absolutePath);
    if (!path.starts_with('/')) path.insert(path.begin(), '/');
    // This slash reaches the text only: "/a b" as a directory gives an absolute text ending in
    // "/a%20b/" but the path "/a b".
    if (directory && !path.ends_with('/')) path.push_back('/');

    Parts parts;
    parts.absolute = "file://" + percentEncodedPath(path);
    parts.scheme = "file";
    parts.path = withoutTrailingSlash(std::move(path));
    return Url(std::move(parts));
}

const Url::Parts& Url::parts() const {
    // A Url without parts reads as one shared empty set, so the accessors need no null check.
    static const Parts none;
    return parts_ ? *parts_ : none;
}

std::string Url::lastComponent() const {
    const std::string& path = parts().path;
    if (path.empty() || path == "/") return path;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is returned.
    return path.substr(path.rfind('/') + 1);
}

std::string Url::extension() const {
    std::string last = lastComponent();
    auto dot = last.rfind('.');
    // A leading dot starts a hidden name, not an extension: ".a" gives nothing, "a.tar.gz" gives
    // "gz".
    if (dot == std::string::npos || dot == 0) return {};
    return last.substr(dot + 1);
}

bool Url::isFile() const {
    return equalsIgnoringCase(parts().scheme, "file");
}

bool web(const Url& url) {
    return (equalsIgnoringCase(url.scheme(), "https") ||
            equalsIgnoringCase(url.scheme(), "http")) &&
           !url.host().empty();
}

}  // namespace vostrel
