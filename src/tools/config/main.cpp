// vostrel-config: checks and migrates Vostrel configuration files kept outside the program.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "model/json.hpp"
#include "model/store.hpp"

namespace {

// Scripts can tell the two apart: 1 means the file was read but its content was refused or could
// not be encoded, 2 means wrong arguments or a file that could not be read.
constexpr int exitInvalid = 1;
constexpr int exitUsage = 2;

void usage() {
    std::cerr << "Usage: vostrel-config check FILE | vostrel-config migrate FILE\n";
}

// Reads at most one byte past the store's limit: more is refused unread anyway.
bool readFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "Could not open " << path << ": " << std::strerror(errno) << ".\n";
        return false;
    }
    bytes.resize(vostrel::Store::maxBytes + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer sets eofbit and failbit, which is the normal case here, so
    // only badbit counts as a failed read. The count from gcount then cuts the buffer to what
    // arrived.
    if (in.bad()) {
        std::cerr << "Could not read " << path << ".\n";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        usage();
        return exitUsage;
    }
    const std::string_view command = argv[1];
    if (command != "check" && command != "migrate") {
        usage();
        return exitUsage;
    }

    std::string bytes;
    if (!readFile(argv[2], bytes)) return exitUsage;

    const auto config = vostrel::Store::read(bytes);
    if (!config) {
        std::cerr << config.error().description << "\n";
        return exitInvalid;
    }
    if (command == "check") {
        std::cout << "OK\n";
        return 0;
    }
    // Migration is the read followed by encoding the result again. The text goes to standard
    // output and the input file stays as it was.
    const auto text = vostrel::encode(config.value(), vostrel::JsonLayout::indented);
    if (!text) {
        std::cerr << text.error().description << "\n";
        return exitInvalid;
    }
    std::cout << text.value() << "\n";
    return 0;
}
