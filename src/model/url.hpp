#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vostrel {

// An address as the configuration stores it: its absolute text plus the parts the model reads.
// Equality is by absolute text, so two spellings of one address stay two addresses. Its parts
// never change after parsing and copies share them: an address stays as small as a pointer in
// every action, and a configuration's rules stay compact.
class Url {
public:
    // Any URI reference (RFC 3986); an empty text, characters a URL cannot hold, or a path that
    // would decode to a NUL byte give nothing.
    [[nodiscard]] static std::optional<Url> parse(std::string_view text);

    // "file://" and the absolute path, percent-encoded where a path needs it, with a trailing
    // slash for a folder. A path without its leading "/" is taken from the root.
    [[nodiscard]] static Url file(std::string_view absolutePath, bool directory);

    [[nodiscard]] const std::string& absolute() const { return parts().absolute; }
    // As written; compare without regard to case.
    [[nodiscard]] std::string scheme() const { return parts().scheme; }
    // As written; empty when there is none.
    [[nodiscard]] std::string host() const { return parts().host; }
    // Percent-decoded, without a trailing slash (except for the root itself).
    [[nodiscard]] std::string path() const { return parts().path; }
    // The path's last component ("Calculator.app" for ".../Calculator.app/").
    [[nodiscard]] std::string lastComponent() const;
    // The last component's text after its last dot ("app"); empty when it has none.
    [[nodiscard]] std::string extension() const;
    // The scheme is "file", whatever its case.
    [[nodiscard]] bool isFile() const;

    bool operator==(const Url& other) const { return absolute() == other.absolute(); }

private:
    struct Parts {
        std::string absolute;
        std::string scheme;
        std::string host;
        std::string path;
    };
    explicit Url(Parts parts) : parts_(std::make_shared<const Parts>(std::move(parts))) {}
    // Only a moved-from address has none: it reads as empty.
    [[nodiscard]] const Parts& parts() const;

    std::shared_ptr<const Parts> parts_;
};

// A web address: scheme "https" or "http" (any case) and a non-empty host.
[[nodiscard]] bool web(const Url& url);

}  // namespace vostrel
