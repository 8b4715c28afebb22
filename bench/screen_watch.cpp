// screen_watch: start-up as the screen shows it. Watches the X display of
// $DISPLAY (its root window, through the Damage extension: every drawing
// on the screen is reported with its rectangle), starts a program, and
// prints, counted from the moment before its exec:
//   firstchange <ms> ms   the first drawing on the screen of at least
//                         --least pixels (a window's background included)
//   settled <ms> ms       the last such drawing before the screen stayed
//                         unchanged for --quiet ms
//   changes <n>, <pixels> pixels drawn
// then ends the program (SIGTERM, SIGKILL after 2 s) and exits with 0; with
// 1 when nothing was drawn before --timeout ms or the program ended first.
// Drawings of fewer than --least pixels (a text cursor's blink) count for
// neither mark. With --shot <file>, the settled screen is written there as
// a binary PPM, to look at what "settled" showed.
// Usage: screen_watch [--quiet ms] [--timeout ms] [--least pixels] [--shot file] -- program [arguments]
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

double nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void endChild(pid_t child)
{
    if (child <= 0)
        return;
    ::kill(child, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(child, nullptr, WNOHANG) == child)
            return;
        ::usleep(10'000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// The root window's pixels as a binary PPM (a 24- or 32-bit TrueColor
// screen, as Xvfb's).
bool writeShot(xcb_connection_t* connection, const xcb_screen_t* screen, const char* path)
{
    const xcb_get_image_cookie_t cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                                        screen->width_in_pixels, screen->height_in_pixels, ~0u);
    xcb_get_image_reply_t* image = xcb_get_image_reply(connection, cookie, nullptr);
    if (!image)
        return false;
    const int width = screen->width_in_pixels, height = screen->height_in_pixels;
    const int length = xcb_get_image_data_length(image);
    const uint8_t* data = xcb_get_image_data(image);
    bool written = false;
    if (length >= width * height * 4) {
        if (FILE* out = std::fopen(path, "wb")) {
            std::fprintf(out, "P6\n%d %d\n255\n", width, height);
            std::vector<uint8_t> row(size_t(width) * 3);
            for (int y = 0; y < height; ++y) {
                const uint8_t* in = data + size_t(y) * width * 4;
                for (int x = 0; x < width; ++x) {
                    row[size_t(x) * 3] = in[x * 4 + 2];
                    row[size_t(x) * 3 + 1] = in[x * 4 + 1];
                    row[size_t(x) * 3 + 2] = in[x * 4];
                }
                std::fwrite(row.data(), 1, row.size(), out);
            }
            written = std::fclose(out) == 0;
        }
    }
    std::free(image);
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    double quietMs = 1000, timeoutMs = 60'000;
    long least = 400;
    const char* shot = nullptr;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string arg = argv[first];
        if (arg == "--") {
            ++first;
            break;
        }
        if (first + 1 >= argc) {
            std::fprintf(stderr, "screen_watch: %s wants a value\n", arg.c_str());
            return 2;
        }
        if (arg == "--quiet")
            quietMs = std::atof(argv[++first]);
        else if (arg == "--timeout")
            timeoutMs = std::atof(argv[++first]);
        else if (arg == "--least")
            least = std::atol(argv[++first]);
        else if (arg == "--shot")
            shot = argv[++first];
        else {
            std::fprintf(stderr, "screen_watch: unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: screen_watch [--quiet ms] [--timeout ms] [--least pixels] [--shot file] -- program [arguments]\n");
        return 2;
    }

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "screen_watch: no display\n");
        return 2;
    }
    const xcb_query_extension_reply_t* damageExtension = xcb_get_extension_data(connection, &xcb_damage_id);
    if (!damageExtension || !damageExtension->present) {
        std::fprintf(stderr, "screen_watch: the display has no Damage extension\n");
        return 2;
    }
    std::free(xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1), nullptr));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_damage_damage_t damage = xcb_generate_id(connection);
    xcb_damage_create(connection, damage, screen->root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    // A round trip: the watch is on before the program starts.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    // The damage's creation reports the whole screen once: not a drawing.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
        std::free(event);
    const uint8_t damageNotify = damageExtension->first_event + XCB_DAMAGE_NOTIFY;

    const double start = nowMs();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(xcb_get_file_descriptor(connection));
        ::execvp(argv[first], argv + first);
        std::fprintf(stderr, "screen_watch: %s: %s\n", argv[first], std::strerror(errno));
        ::_exit(127);
    }
    if (child < 0) {
        std::fprintf(stderr, "screen_watch: fork: %s\n", std::strerror(errno));
        return 2;
    }

    double firstChange = -1, lastChange = -1;
    long changes = 0;
    long long pixels = 0;
    bool ended = false;
    pollfd watched{xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == damageNotify) {
                const auto* notify = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
                const long area = long(notify->area.width) * notify->area.height;
                if (area >= least) {
                    const double at = nowMs() - start;
                    if (firstChange < 0)
                        firstChange = at;
                    lastChange = at;
                    ++changes;
                    pixels += area;
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection))
            break;
        const double now = nowMs() - start;
        if (lastChange >= 0 && now - lastChange >= quietMs)
            break;
        if (now >= timeoutMs)
            break;
        if (::waitpid(child, nullptr, WNOHANG) == child) {
            ended = true;
            break;
        }
        const double until = lastChange >= 0 ? lastChange + quietMs : timeoutMs;
        ::poll(&watched, 1, std::max(1, std::min(100, int(until - now) + 1)));
    }
    if (shot && lastChange >= 0 && !writeShot(connection, screen, shot))
        std::fprintf(stderr, "screen_watch: the screen could not be written to %s\n", shot);
    if (!ended)
        endChild(child);
    xcb_damage_destroy(connection, damage);
    xcb_disconnect(connection);
    if (firstChange < 0 || ended) {
        std::fprintf(stderr, "screen_watch: %s\n", ended ? "the program ended before the screen settled"
                                                          : "nothing was drawn");
        return 1;
    }
    std::printf("firstchange %.1f ms\nsettled %.1f ms\nchanges %ld, %lld pixels drawn\n", firstChange, lastChange, changes,
                pixels);
    return 0;
}
