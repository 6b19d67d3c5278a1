#pragma once

#include <optional>
#include <string>

namespace vostrel {

// Qt needs a UTF-8 character type and, from Qt 6.8, says so in four lines on standard error
// when the environment names none (a bare session service's "C"), then switches to one. While
// an instance lives the environment names that UTF-8 locale itself, so the application object
// made meanwhile switches quietly; `restore` (or the end) gives the environment back, so the
// programs started later get the user's own.
class Utf8Locale {
public:
    Utf8Locale();
    ~Utf8Locale();
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

    void restore();

private:
    // The variable set, empty when the environment's locale was UTF-8 already, and its value
    // before.
    std::string variable_;
    std::optional<std::string> before_;
};

}  // namespace vostrel
