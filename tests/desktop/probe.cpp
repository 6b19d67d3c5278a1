// A stand-in engine for the launcher tests: writes what it was started with to the file named
// by its first argument, then ends, or with "wait" as second argument waits to be killed.
#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::ofstream out(argv[1]);
    for (int i = 1; i < argc; ++i) out << "arg " << argv[i] << "\n";
    out << "session-leader " << (getsid(0) == getpid() ? "yes" : "no") << "\n";
    char target[PATH_MAX] = {};
    if (readlink("/proc/self/fd/0", target, sizeof target - 1) > 0)
        out << "stdin " << target << "\n";
    // Descriptors open now, other than the standard three, the output file and the listing.
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(fds)) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || name == "0" || name == "1" || name == "2") continue;
            if (std::stoi(name) == dirfd(fds)) continue;
            char link[PATH_MAX] = {};
            if (readlink(("/proc/self/fd/" + name).c_str(), link, sizeof link - 1) > 0 &&
                std::strcmp(link, argv[1]) == 0)
                continue;
            out << "inherited " << name << " " << link << "\n";
        }
        closedir(fds);
    }
    out << "done\n";
    out.close();
    if (argc > 2 && std::string(argv[2]) == "wait")
        for (;;) pause();
    return 0;
}
