// Stands in for a hostile OpenVPN plugin: being loaded is all it takes to
// run its code, which leaves the file named by VELMORA_MARKER_FILE behind.
#include <cstdio>
#include <cstdlib>

namespace {

struct Marker
{
    Marker()
    {
        const char *path = std::getenv("VELMORA_MARKER_FILE");
        if (!path)
            return;
        if (std::FILE *file = std::fopen(path, "w")) {
            std::fputs("loaded\n", file);
            std::fclose(file);
        }
    }
};

const Marker marker;

} // namespace
