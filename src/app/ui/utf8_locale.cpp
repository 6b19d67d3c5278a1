/*
 * Finds a UTF-8 locale for an environment that names none, exports it through one variable and
 * later puts that variable back.
 */
#include "app/ui/utf8_locale.hpp"

#include <langinfo.h>
#include <strings.h>

#include <clocale>
#include <cstdlib>

namespace vostrel {
namespace {

bool utf8(const char* codeset) {
    return ::strcasecmp(codeset, "UTF-8") == 0 || ::strcasecmp(codeset, "utf8") == 0;
}

const char* nonEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

}  // namespace

Utf8Locale::Utf8Locale() {
    if (!std::setlocale(LC_ALL, "") || utf8(::nl_langinfo(CODESET))) return;
    // The environment's language with UTF-8, as Qt would choose, or else C.UTF-8.
    std::string name = std::setlocale(LC_CTYPE, nullptr);
    // Cuts off codeset and modifier: "de_DE.ISO-8859-1@euro" becomes "de_DE.UTF-8", and a plain
    // "C" becomes "C.UTF-8".
    name = name.substr(0, name.find_first_of(".@")) + ".UTF-8";
    if (!std::setlocale(LC_CTYPE, name.c_str())) {
        name = "C.UTF-8";
        if (!std::setlocale(LC_CTYPE, name.c_str())) return;
    }
    // LC_ALL, where set, outranks LC_CTYPE.
    variable_ = nonEmpty("LC_ALL") ? "LC_ALL" : "LC_CTYPE";
    // An unset variable leaves `before_` without a value, distinct from an empty string, so
    // restore knows to unset it.
    if (const char* value = std::getenv(variable_.c_str())) before_ = value;
    ::setenv(variable_.c_str(), name.c_str(), 1);
}

Utf8Locale::~Utf8Locale() { restore(); }

void Utf8Locale::restore() {
    if (variable_.empty()) return;
    if (before_)
        ::setenv(variable_.c_str(), before_->c_str(), 1);
    else
        ::unsetenv(variable_.c_str());
    // Makes a second call do nothing, such as the destructor's after an explicit restore.
    variable_.clear();
}

}  // namespace vostrel
