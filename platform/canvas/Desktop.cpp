// Asking the desktop named in the environment whether it answers: an X
// server through the X client library, a Wayland compositor at its socket.
#include "platform/canvas/Desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

const char* Variable(const char* Name) {
    const char* value = std::getenv(Name);
    return value && *value ? value : nullptr;
}

enum class TXAnswer { xaAnswers, xaRefuses, xaSilent };

// One question to the X server, shared with the thread that asks it: a
// server that takes the connection and never answers (stopped, or a
// forwarding whose far end stopped) keeps that thread for ever.
struct TXQuestion {
    int Read = -1;
    int Write = -1;
    std::atomic<bool> Answers{false};
    ~TXQuestion() {
        for (int fd : {Read, Write})
            if (fd >= 0) ::close(fd);
    }
};

// The X client library writes a server's refusal on the standard error
// itself, in English, before the program could say a word: while the
// server is asked, those words go into a pipe, to be told after the
// program's own.
class TRefusalWords {
public:
    TRefusalWords() {
        int fds[2];
        FSaved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (FSaved < 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
        FRead = fds[0];
        if (::dup2(fds[1], STDERR_FILENO) < 0) {
            ::close(FRead);
            FRead = -1;
        }
        ::close(fds[1]);
    }
    ~TRefusalWords() {
        Restore();
        if (FRead >= 0) ::close(FRead);
    }
    // The standard error back as it was, and what the library wrote there.
    std::string Take() {
        Restore();
        std::string words;
        char buffer[512];
        for (ssize_t n; FRead >= 0 && (n = ::read(FRead, buffer, sizeof buffer)) > 0;)
            words.append(buffer, std::size_t(n));
        while (!words.empty() && (words.back() == '\n' || words.back() == ' '))
            words.pop_back();
        return words;
    }

private:
    void Restore() {
        if (FSaved < 0) return;
        if (FRead >= 0) ::dup2(FSaved, STDERR_FILENO);
        ::close(FSaved);
        FSaved = -1;
    }
    int FSaved = -1;
    int FRead = -1;
};

// Connects and says hello as the toolkit would, authority included, and
// waits for the answer up to kDesktopAnswerWait; Refusal gets the words of
// a server that refused.
TXAnswer AskXServer(const char* Display, std::string& Refusal) {
    auto question = std::make_shared<TXQuestion>();
    TRefusalWords words;
    auto refused = [&] {
        Refusal = words.Take();
        return TXAnswer::xaRefuses;
    };
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        // No way to bound the wait: asked on this thread.
        xcb_connection_t* connection = xcb_connect(Display, nullptr);
        const bool answers = xcb_connection_has_error(connection) == 0;
        xcb_disconnect(connection);
        return answers ? TXAnswer::xaAnswers : refused();
    }
    question->Read = fds[0];
    question->Write = fds[1];
    std::thread([question, display = std::string(Display)] {
        xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
        question->Answers = xcb_connection_has_error(connection) == 0;
        xcb_disconnect(connection);
        // The read end stays open while this thread holds the question.
        while (::write(question->Write, "", 1) < 0 && errno == EINTR) {
        }
    }).detach();
    const auto until = std::chrono::steady_clock::now() + kDesktopAnswerWait;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return TXAnswer::xaSilent;
        pollfd p{question->Read, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left.count()) + 1);
        if (ready > 0) return question->Answers ? TXAnswer::xaAnswers : refused();
        if (ready < 0 && errno != EINTR) return TXAnswer::xaSilent;
    }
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

// The desktops a platform of the toolkit shows its windows on.
struct TDesktops {
    bool X = true;
    bool Wayland = true;
};

// Those of QT_QPA_PLATFORM ("xcb", "wayland-egl", a list such as
// "wayland;xcb", a name with options after ':'); nullopt for one that needs
// no desktop (offscreen, as tests and benchmarks choose) or that is not
// known here.
std::optional<TDesktops> DesktopsOfPlatform(const char* Platform) {
    if (!Platform) return TDesktops{};
    TDesktops desktops{false, false};
    const std::string list = Platform;
    for (std::size_t from = 0; from <= list.size();) {
        std::size_t end = list.find(';', from);
        if (end == std::string::npos) end = list.size();
        const std::string name = list.substr(from, std::min(list.find(':', from), end) - from);
        if (name == "xcb")
            desktops.X = true;
        else if (name.rfind("wayland", 0) == 0)
            desktops.Wayland = true;
        else
            return std::nullopt;
        from = end + 1;
    }
    return desktops;
}

// Empty when a desktop answers, or when the platform's own desktop is not
// named though another is (the toolkit then tells why it cannot start).
AnsiString ProblemOfNamedDesktop(const TDesktops& Asked) {
    const char* x = Variable("DISPLAY");
    const char* wayland = Variable("WAYLAND_DISPLAY");
    if (!x && !wayland)
        return Utf8ToAnsi(std::string("Программе нужен графический рабочий стол, но он не задан: переменные "
                                      "DISPLAY и WAYLAND_DISPLAY пусты (так бывает при входе по ssh или в "
                                      "текстовой консоли).") +
                          kWhatToDo);
    if (Asked.Wayland && wayland && WaylandAnswers(wayland)) return AnsiString();
    if (Asked.X && x) {
        std::string refusal;
        switch (AskXServer(x, refusal)) {
        case TXAnswer::xaAnswers:
            return AnsiString();
        case TXAnswer::xaSilent:
            return Utf8ToAnsi(std::string("Программе нужен графический рабочий стол, но X-сервер экрана «") +
                              x + "» из переменной DISPLAY принял подключение и не ответил за " +
                              std::to_string(kDesktopAnswerWait.count()) +
                              " с (так бывает, когда сеанс рабочего стола приостановлен или завис, или "
                              "перенаправление экрана по ssh оборвалось)." +
                              kWhatToDo);
        case TXAnswer::xaRefuses:
            return Utf8ToAnsi(std::string("Программе нужен графический рабочий стол, но экран «") + x +
                              "» из переменной DISPLAY не отвечает: X-сервер там не запущен или не "
                              "принимает подключения (так бывает, когда сеанс рабочего стола завершён или "
                              "перенаправление экрана по ssh не удалось)." +
                              kWhatToDo + (refusal.empty() ? "" : "\n\nСообщение X-сервера:\n" + refusal));
        }
    }
    if (!Asked.Wayland || !wayland) return AnsiString();
    return Utf8ToAnsi(std::string("Программе нужен графический рабочий стол, но сервер Wayland «") + wayland +
                      "» из переменной WAYLAND_DISPLAY не отвечает" +
                      (x ? "" : ", а переменная DISPLAY пуста") + "." + kWhatToDo);
}

} // namespace

AnsiString DesktopProblem() {
    const std::optional<TDesktops> desktops = DesktopsOfPlatform(Variable("QT_QPA_PLATFORM"));
    return desktops ? ProblemOfNamedDesktop(*desktops) : AnsiString();
}

AnsiString DesktopProblemOfToolkit() {
    const AnsiString named = ProblemOfNamedDesktop(TDesktops{});
    if (!named.empty()) return named;
    const char* platform = Variable("QT_QPA_PLATFORM");
    return Utf8ToAnsi(std::string("Программе нужен графический рабочий стол, но графическая библиотека не "
                                  "смогла открыть на нём окно") +
                      (platform ? std::string(" (платформа «") + platform + "»)" : std::string()) + "." +
                      kWhatToDo);
}
