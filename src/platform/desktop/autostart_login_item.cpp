/*
 * Keeps the login item as one small file in the autostart folder, and that file is the only state:
 * status() and update() read it again on each call. enable() writes it whole and disable() unlinks
 * it, both returning an empty optional on success and a sentence on failure. update() compares the
 * stored Exec value with the one exec() builds and goes through enable() when they differ.
 */
#include "platform/desktop/autostart_login_item.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/runtime/descriptor.hpp"

namespace vostrel {

namespace {

constexpr const char* entryName = "local.vostrel.Vostrel.desktop";

std::string failure(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error) + ".";
}

// A carriage return is dropped at the end only, so a file with CRLF line ends reads the same. Text
// of blanks alone becomes empty.
std::string trim(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    return text.substr(start);
}

// The value of `key` in the [Desktop Entry] group, or nothing when it has none.
std::optional<std::string> entryValue(std::istream& in, const std::string& key) {
    std::string line;
    // Set anew at each group header, so the same key in another group, or above the first header,
    // is passed over.
    bool inEntry = false;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        // Split at the first equals sign, so "Exec=a --b=c" gives "a --b=c". The first match wins.
        if (trim(line.substr(0, equals)) == key) return trim(line.substr(equals + 1));
    }
    return std::nullopt;
}

}  // namespace

std::string desktopExec(const std::string& path) {
    // First the quoting of one argument, then the escapes of a string value.
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    // Quoting comes first because its backslashes must be escaped in turn: a$b is quoted as "a\$b"
    // and stored as "a\\$b". A percent sign is doubled, since a single one starts a field code in
    // Exec.
    std::string value;
    for (char c : quoted) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else if (c == '\n')
            value += "\\n";
        else if (c == '\t')
            value += "\\t";
        else
            value += c;
    }
    return value;
}

AutostartLoginItem::AutostartLoginItem(std::filesystem::path executable,
                                       std::filesystem::path configHome)
    : executable_(std::move(executable)), configHome_(std::move(configHome)) {}

std::filesystem::path AutostartLoginItem::defaultConfigHome() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return config;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "") / ".config";
}

std::filesystem::path AutostartLoginItem::entry() const {
    return configHome_ / "autostart" / entryName;
}

LoginItem::Status AutostartLoginItem::status() const {
    std::ifstream in(entry());
    if (!in) return Status::notRegistered;
    // Hidden=true switches an entry off.
    return entryValue(in, "Hidden") == "true" ? Status::notRegistered : Status::enabled;
}

std::string AutostartLoginItem::exec() const {
    // The option stands outside the quotes, so it is an argument of its own and not part of the
    // path.
    return desktopExec(executable_.string()) + " --at-login";
}

bool AutostartLoginItem::update() {
    // An entry that is missing or hidden stays as it is, so an update never turns the login item
    // back on.
    if (status() != Status::enabled) return false;
    std::ifstream in(entry());
    // Both sides are in escaped form, as entryValue() does not unescape. An entry without Exec
    // compares unequal and is rewritten.
    if (entryValue(in, "Exec") == exec()) return false;
    return !enable().has_value();
}

std::optional<std::string> AutostartLoginItem::enable() {
    std::error_code error;
    std::filesystem::create_directories(entry().parent_path(), error);
    if (error) return "Could not create the autostart folder: " + error.message() + ".";

    std::ostringstream text;
    text << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Name=Vostrel\n"
         << "Exec=" << exec() << "\n"
         << "X-GNOME-Autostart-enabled=true\n";
    const std::string bytes = text.str();

    // Written beside the entry and renamed over it, so a half-written entry never exists.
    const std::filesystem::path temporary = entry().string() + ".tmp";
    Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd) return failure("Could not write the autostart entry", errno);
    // The error is passed by value, read from errno before unlink can change it.
    auto abandon = [&](int error) {
        ::unlink(temporary.c_str());
        return failure("Could not write the autostart entry", error);
    };
    std::size_t written = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return abandon(errno);
        written += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so that after a crash the entry's name does not stand for data
    // that never reached the disk.
    if (::fsync(fd.get()) != 0) return abandon(errno);
    if (fd.close() != 0) return abandon(errno);
    if (::rename(temporary.c_str(), entry().c_str()) != 0) return abandon(errno);
    return std::nullopt;
}

std::optional<std::string> AutostartLoginItem::disable() {
    // An entry already gone counts as success, so disabling twice is harmless.
    if (::unlink(entry().c_str()) != 0 && errno != ENOENT)
        return failure("Could not remove the autostart entry", errno);
    return std::nullopt;
}

}  // namespace vostrel
