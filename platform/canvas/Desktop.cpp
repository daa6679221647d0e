// Asking the desktop named in the environment whether it answers: an X
// server through the X client library, a Wayland compositor at its socket.
#include "platform/canvas/Desktop.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* Variable(const char* Name) {
    const char* value = std::getenv(Name);
    return value && *value ? value : nullptr;
}

// Connects and says hello as the toolkit would, authority included.
bool XServerAnswers(const char* Display) {
    xcb_connection_t* connection = xcb_connect(Display, nullptr);
    const bool answers = connection && xcb_connection_has_error(connection) == 0;
    if (connection) xcb_disconnect(connection);
    return answers;
}

bool WaylandAnswers(const char* Display) {
    std::string path = Display;
    if (path.front() != '/') {
        const char* runtime = Variable("XDG_RUNTIME_DIR");
        if (!runtime) return false;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

const char* const kWhatToDo =
    "\nЗапустите программу в сеансе рабочего стола или укажите в переменной DISPLAY экран, "
    "на котором она должна открыться.";

// Empty when a desktop answers.
AnsiString ProblemOfNamedDesktop() {
    const char* x = Variable("DISPLAY");
    const char* wayland = Variable("WAYLAND_DISPLAY");
    if (!x && !wayland)
        return Utf8ToAnsi(std::string("Программе нужен графический рабочий стол, но он не задан: переменные "
                                      "DISPLAY и WAYLAND_DISPLAY пусты (так бывает при входе по ssh или в "
                                      "текстовой консоли).") +
                          kWhatToDo);
    if ((x && XServerAnswers(x)) || (wayland && WaylandAnswers(wayland))) return AnsiString();
    if (x)
        return Utf8ToAnsi(std::string("Программе нужен графический рабочий стол, но экран «") + x +
                          "» из переменной DISPLAY не отвечает: X-сервер там не запущен или не принимает "
                          "подключения (так бывает, когда сеанс рабочего стола завершен или перенаправление "
                          "экрана по ssh не удалось)." +
                          kWhatToDo);
    return Utf8ToAnsi(std::string("Программе нужен графический рабочий стол, но сервер Wayland «") + wayland +
                      "» из переменной WAYLAND_DISPLAY не отвечает, а переменная DISPLAY пуста." + kWhatToDo);
}

} // namespace

AnsiString DesktopProblem() {
    return Variable("QT_QPA_PLATFORM") ? AnsiString() : ProblemOfNamedDesktop();
}

AnsiString DesktopProblemOfToolkit() {
    const AnsiString named = ProblemOfNamedDesktop();
    if (!named.empty()) return named;
    const char* platform = Variable("QT_QPA_PLATFORM");
    return Utf8ToAnsi(std::string("Программе нужен графический рабочий стол, но графическая библиотека не "
                                  "смогла открыть на нем окно") +
                      (platform ? std::string(" (платформа «") + platform + "»)" : std::string()) + "." +
                      kWhatToDo);
}
